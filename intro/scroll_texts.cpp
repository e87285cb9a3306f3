// The four scroller texts: greetings, the note on the picture (the fractal of ZELMORI.PCX,
// by the intro's graphics artists of the credits), the credits, and a gap.
#include "intro/intro.h"

#include "platform/cwi2.h"

namespace intro {
namespace {

constexpr auto kText1 =
    "Üdvözlet mindenkinek, aki a Kelvarondis kilencedik számát olvassa! "
    "Ezt az intrót Öreg Mágusnak ajánljuk, aki tíz évvel ezelőtt is hajnalokig kódolt. "
    "Üdvözletünket küldjük: a Ködfolt Klubnak, a Bitbetyároknak, a Pixelpásztoroknak, "_cwi;
constexpr auto kText2 =
    "a Ferde Torony csapatnak, a Hangyaboly BBS-nek és a Szegedi Szilánkoknak. "
    "A kép egy fraktál, egy Julia-halmaz kékben és fehérben; Festéktüske és Grafitkéz "
    "számolta ki egy esős őszi hétvégén, sok teával. Köszönjük, hogy itt vagytok! "_cwi;
constexpr auto kText3 =
    "Kelvarondis IX, intró 1.2 változat. Kód: Ködvándor és Drótos. Zene: Szürke Hollós. "
    "Grafika: Festéktüske, Grafitkéz. Szöveg: Tarkabarka, Lidércfény. Tesztelés: Vasmacska, "
    "Kardforgató, Pacsmag. Kávé és türelem: Bögremester. Viszlát a tizedik számban! "_cwi;
constexpr auto kText4 = "                                                  "_cwi;

static_assert(kText1.size() == kText1Length);
static_assert(kText2.size() == kText2Length);
static_assert(kText3.size() == kText3Length);
static_assert(kText4.size() == kText4Length);

// DOS string output ends at "$", so no text may hold one.
template <typename T>
constexpr bool HasDollar(const T& text) {
  for (std::size_t i = 0; i < text.size(); ++i)
    if (text[i] == '$') return true;
  return false;
}
static_assert(!HasDollar(kText1) && !HasDollar(kText2) && !HasDollar(kText3) && !HasDollar(kText4));

// The issue's own texts, one after another, when it gave them.
std::string& IssueTexts() {
  static std::string texts;
  return texts;
}

}  // namespace

void UseScrollerTexts(const std::array<std::string, 4>& texts) {
  const std::uint32_t lengths[] = {kText1Length, kText2Length, kText3Length, kText4Length};
  std::string joined;
  for (std::size_t i = 0; i < texts.size(); ++i) {
    if (texts[i].size() != lengths[i] || texts[i].find('$') != std::string::npos) {
      IssueTexts().clear();
      return;
    }
    joined += texts[i];
  }
  IssueTexts() = joined;
}

std::uint8_t ScrollerCharacter(std::uint32_t p) {
  if (!IssueTexts().empty()) return p >= 1 && p <= kTextTotal ? static_cast<std::uint8_t>(IssueTexts()[p - 1]) : ' ';
  if (p >= 1 && p <= kText1Length) return kText1[p - 1];
  p -= kText1Length;
  if (p >= 1 && p <= kText2Length) return kText2[p - 1];
  p -= kText2Length;
  if (p >= 1 && p <= kText3Length) return kText3[p - 1];
  p -= kText3Length;
  if (p >= 1 && p <= kText4Length) return kText4[p - 1];
  return ' ';
}

}  // namespace intro

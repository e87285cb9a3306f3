// Terminal input decoding: byte strings in, BIOS keys, releases and mouse reports out.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "hosts/tty/tty_input.h"
#include "tests/support/machine_fixture.h"

namespace ttyhost {

// Feeds terminal byte strings, key presses and mouse reports to the input code and compares what
// comes out with hand-built InputEvents. The parameterised cases decode one string in one call and
// check the events and the number of bytes used. The tests after them pass explicit nanosecond
// times instead of reading a clock, and check both sides of a deadline without sleeping. PrintTo
// gives GoogleTest a readable event when a comparison fails; it stays outside the unnamed
// namespace so that argument-dependent lookup finds it.
void PrintTo(const InputEvent& e, std::ostream* os) {
  *os << "{kind " << static_cast<int>(e.kind) << " scan " << std::hex << int(e.scan) << " ascii " << int(e.ascii)
      << std::dec << " seq " << e.from_sequence << " button " << static_cast<int>(e.button) << " pressed " << e.pressed
      << " motion " << e.motion << " at " << e.col << "," << e.row << " flags " << e.flags << "}";
}

namespace {

// A key typed as a plain byte: kind and from_sequence keep their defaults. The int parameters let
// the tables mix character literals with codes above 7Fh, such as A0h for á, without a cast at
// each use.
InputEvent K(int scan, int ascii) {
  InputEvent e;
  e.scan = static_cast<std::uint8_t>(scan);
  e.ascii = static_cast<std::uint8_t>(ascii);
  return e;
}
// A key that came as an escape sequence.
InputEvent S(int scan, int ascii = 0) {
  InputEvent e = K(scan, ascii);
  // The release tests depend on this flag: with the protocol on, a key that has it gets no made-up
  // release, while a plain byte still does.
  e.from_sequence = true;
  return e;
}
// A release carries the scan code but no ASCII: CSI 27u presses Esc with 1Bh, CSI 27;1:3u releases
// scan 01h with ascii 0.
InputEvent Up(int scan) {
  InputEvent e = S(scan);
  e.kind = InputKind::KeyUp;
  return e;
}
// An event told by its kind alone. It also stands for a refusing reply, whose flags keep their
// default, as with the graphics protocol error.
InputEvent Of(InputKind kind) {
  InputEvent e;
  e.kind = kind;
  return e;
}
InputEvent Flags(int flags) {
  InputEvent e = Of(InputKind::KeyboardFlags);
  e.flags = flags;
  return e;
}
// The flags field carries the answer, and its meaning depends on the kind: 1 for a graphics OK,
// kSixelAttribute, or a number of colours such as 256.
InputEvent Reply(InputKind kind, int flags) {
  InputEvent e = Of(kind);
  e.flags = flags;
  return e;
}
// Width goes in col and height in row, but the terminal sends the height first: CSI 6;20;10 t is
// expected as Size(6, 10, 20). The first number, 4 or 6, tells the text area from a single cell.
InputEvent Size(int what, int width, int height) {
  InputEvent e = Reply(InputKind::PixelSize, what);
  e.col = width;
  e.row = height;
  return e;
}
// Columns and rows stay as the terminal counts them, from 1; turning them into screen positions is
// left to ApplyMouseReport.
InputEvent M(MouseButton button, bool pressed, bool motion, int col, int row) {
  InputEvent e = Of(InputKind::Mouse);
  e.button = button;
  e.pressed = pressed;
  e.motion = motion;
  e.col = col;
  e.row = row;
  return e;
}

// Esc recognised from the bare byte, so without from_sequence. The protocol's own Esc is S(0x01,
// 0x1B), and the two are released differently.
const InputEvent kEscKey = K(0x01, 0x1B);

// One row of the byte tables. The text in what also becomes the test's name through CaseName, and
// GoogleTest wants those names unique within an instantiation, so give a new row a text of its
// own.
struct Case {
  const char* what;
  std::string bytes;
  bool timed_out;
  std::vector<InputEvent> events;
  std::size_t used;  // npos: all of it
};

// No real string has this length, so it can stand for "all consumed" without a row repeating the
// length of its bytes.
constexpr std::size_t kAll = std::string::npos;

// The fixture holds no state; the tables below are attached to it, and a new byte string needs a
// new row rather than a new test.
class Decode : public ::testing::TestWithParam<Case> {};

TEST_P(Decode, BytesGiveEvents) {
  const Case& c = GetParam();
  std::vector<InputEvent> out;
  const std::size_t used = DecodeInput(c.bytes, c.timed_out, out);
  EXPECT_EQ(out, c.events) << c.what;
  // A count below the size means that the rest must be kept and offered again with the bytes that
  // follow. ESC ESC uses 1, for example, because the second ESC may still begin a sequence.
  EXPECT_EQ(used, c.used == kAll ? c.bytes.size() : c.used) << c.what;
}

// Builds the older mouse report, where button, column and row are one byte each, offset by 32 to
// stay clear of control codes: X10(0, 10, 5) ends in a space, '*' and '%'. A byte ends at 255, so
// the form stops at column 223, which the SGR row with column 300 goes beyond.
std::string X10(int code, int col, int row) {
  return std::string("\x1b[M") + static_cast<char>(code + 32) + static_cast<char>(col + 32) +
         static_cast<char>(row + 32);
}

// The scan code names the key and the ASCII code the character, so 'a' and 'A' share 1Eh. CR and
// LF stay apart as Enter and Ctrl+Enter, while DEL and BS both become Backspace because terminals
// differ in which one they send. Ctrl+C and Ctrl+Z give events of their own kind and no key.
INSTANTIATE_TEST_SUITE_P(
    PlainBytes, Decode,
    ::testing::Values(
        Case{"small letter", "a", false, {K(0x1E, 'a')}, kAll},
        Case{"capital shares the key", "A", false, {K(0x1E, 'A')}, kAll},
        Case{"digit", "1", false, {K(0x02, '1')}, kAll},
        Case{"space", " ", false, {K(0x39, ' ')}, kAll},
        Case{"shifted digit", "(", false, {K(0x0A, '(')}, kAll},
        Case{"Enter", "\r", false, {K(0x1C, 0x0D)}, kAll},
        Case{"Ctrl+Enter", "\n", false, {K(0x1C, 0x0A)}, kAll},
        Case{"Backspace as DEL", "\x7f", false, {K(0x0E, 0x08)}, kAll},
        Case{"Backspace as BS", "\b", false, {K(0x0E, 0x08)}, kAll},
        Case{"Tab", "\t", false, {K(0x0F, 0x09)}, kAll},
        Case{"Ctrl+A", "\x01", false, {K(0x1E, 0x01)}, kAll},
        Case{"Ctrl+P", "\x10", false, {K(0x19, 0x10)}, kAll},
        Case{"Ctrl+C is Ctrl-Break", "\x03", false, {Of(InputKind::CtrlBreak)}, kAll},
        Case{"Ctrl+Z suspends", "\x1a", false, {Of(InputKind::Suspend)}, kAll},
        Case{"several at once", "ab\r", false, {K(0x1E, 'a'), K(0x30, 'b'), K(0x1C, 0x0D)}, kAll}),
    [](const auto& info) { return kvtest::CaseName(info.param.what); });

// A character in CWI-2 becomes its code there, with the scan code of its Hungarian key or 0 if it
// has none; ő thus shares 1Ah with '['. Other characters are consumed without an event. A lone
// lead byte uses nothing until more arrives or time runs out, and a wrong follower is decoded
// afresh instead of being lost. Literals such as "\xc3" "a" are split because a hex escape would
// otherwise take in the following letter as another digit.
INSTANTIATE_TEST_SUITE_P(
    Utf8, Decode,
    ::testing::Values(
        Case{"á on its Hungarian key", "\xc3\xa1", false, {K(0x28, 0xA0)}, kAll},
        Case{"ő", "\xc5\x91", false, {K(0x1A, 0x93)}, kAll},
        Case{"Ű", "\xc5\xb0", false, {K(0x2B, 0x98)}, kAll},
        Case{"Í left of Y", "\xc3\x8d", false, {K(0x56, 0x8D)}, kAll},
        Case{"ä is CWI-2 without a Hungarian key", "\xc3\xa4", false, {K(0x00, 0x84)}, kAll},
        Case{"euro sign is not CWI-2: dropped", "\xe2\x82\xac", false, {}, kAll},
        Case{"first byte of a character waits", "\xc3", false, {}, 0},
        Case{"a truncated character is dropped on time-out", "\xc3", true, {}, kAll},
        Case{"a broken character is dropped, the next byte kept", "\xc3" "a", false, {K(0x1E, 'a')}, kAll},
        Case{"stray continuation byte", "\x80" "b", false, {K(0x30, 'b')}, kAll}),
    [](const auto& info) { return kvtest::CaseName(info.param.what); });

// Terminals send these keys as CSI or as SS3 depending on the cursor key mode, and Home and End
// have numbered forms too, so several strings must give one scan code. The second parameter is 1
// plus the modifier bits: 5 is Ctrl, which turns Right from 4Dh into 74h, and 2 is Shift, which
// leaves Up at 48h.
INSTANTIATE_TEST_SUITE_P(
    Cursorkeys, Decode,
    ::testing::Values(
        Case{"Up CSI", "\x1b[A", false, {S(0x48)}, kAll},
        Case{"Up SS3", "\x1bOA", false, {S(0x48)}, kAll},
        Case{"Down", "\x1b[B", false, {S(0x50)}, kAll},
        Case{"Right", "\x1b[C", false, {S(0x4D)}, kAll},
        Case{"Left SS3", "\x1bOD", false, {S(0x4B)}, kAll},
        Case{"Home CSI H", "\x1b[H", false, {S(0x47)}, kAll},
        Case{"Home SS3 H", "\x1bOH", false, {S(0x47)}, kAll},
        Case{"Home CSI 1~", "\x1b[1~", false, {S(0x47)}, kAll},
        Case{"Home CSI 7~", "\x1b[7~", false, {S(0x47)}, kAll},
        Case{"End CSI F", "\x1b[F", false, {S(0x4F)}, kAll},
        Case{"End SS3 F", "\x1bOF", false, {S(0x4F)}, kAll},
        Case{"End CSI 4~", "\x1b[4~", false, {S(0x4F)}, kAll},
        Case{"End CSI 8~", "\x1b[8~", false, {S(0x4F)}, kAll},
        Case{"PgUp", "\x1b[5~", false, {S(0x49)}, kAll},
        Case{"PgDn", "\x1b[6~", false, {S(0x51)}, kAll},
        Case{"Insert", "\x1b[2~", false, {S(0x52)}, kAll},
        Case{"Delete", "\x1b[3~", false, {S(0x53)}, kAll},
        Case{"Ctrl+Right", "\x1b[1;5C", false, {S(0x74)}, kAll},
        Case{"Ctrl+Home", "\x1b[1;5H", false, {S(0x77)}, kAll},
        Case{"Ctrl+PgDn", "\x1b[6;5~", false, {S(0x76)}, kAll},
        Case{"Shift+Up is Up", "\x1b[1;2A", false, {S(0x48)}, kAll},
        Case{"Shift+Tab", "\x1b[Z", false, {S(0x0F)}, kAll},
        Case{"keypad 5 without Num Lock gives nothing, as in the BIOS", "\x1b[E", false, {}, kAll}),
    [](const auto& info) { return kvtest::CaseName(info.param.what); });

// Neither side is an even run. The terminal's numbers skip from 15 for F5 to 17 for F6 and from 21
// for F10 to 23 for F11, and the scan codes jump from 44h for F10 to 85h for F11. Shift, Ctrl and
// Alt each have their own range. The Linux console's second '[' would end an ordinary CSI, so that
// form needs separate handling or its 'A' would be typed as a letter.
INSTANTIATE_TEST_SUITE_P(
    FunctionKeys, Decode,
    ::testing::Values(
        Case{"F1 SS3", "\x1bOP", false, {S(0x3B)}, kAll},
        Case{"F1 VT220", "\x1b[11~", false, {S(0x3B)}, kAll},
        Case{"F1 Linux console", "\x1b[[A", false, {S(0x3B)}, kAll},
        Case{"F4 SS3", "\x1bOS", false, {S(0x3E)}, kAll},
        Case{"F5", "\x1b[15~", false, {S(0x3F)}, kAll},
        Case{"F6", "\x1b[17~", false, {S(0x40)}, kAll},
        Case{"F10", "\x1b[21~", false, {S(0x44)}, kAll},
        Case{"F11", "\x1b[23~", false, {S(0x85)}, kAll},
        Case{"F12", "\x1b[24~", false, {S(0x86)}, kAll},
        Case{"Shift+F1", "\x1b[1;2P", false, {S(0x54)}, kAll},
        Case{"Ctrl+F2", "\x1b[1;5Q", false, {S(0x5F)}, kAll},
        Case{"Alt+F10", "\x1b[21;3~", false, {S(0x71)}, kAll}),
    [](const auto& info) { return kvtest::CaseName(info.param.what); });

// Keypad digits in application mode carry the scan code of the cursor key and the ASCII digit as
// well: keypad 8 is 48h with '8', where the Up arrow is 48h with 0.
INSTANTIATE_TEST_SUITE_P(
    Keypad, Decode,
    ::testing::Values(
        Case{"keypad 0", "\x1bOp", false, {S(0x52, '0')}, kAll},
        Case{"keypad 8", "\x1bOx", false, {S(0x48, '8')}, kAll},
        Case{"keypad Enter", "\x1bOM", false, {S(0x1C, 0x0D)}, kAll},
        Case{"keypad plus", "\x1bOk", false, {S(0x4E, '+')}, kAll},
        Case{"keypad minus", "\x1bOm", false, {S(0x4A, '-')}, kAll},
        Case{"keypad star", "\x1bOj", false, {S(0x37, '*')}, kAll},
        Case{"keypad point", "\x1bOn", false, {S(0x53, '.')}, kAll}),
    [](const auto& info) { return kvtest::CaseName(info.param.what); });

// ESC may be the Esc key, the start of a sequence or an Alt prefix, and only further bytes or the
// time-out can tell. While that is open nothing is consumed. On time-out an unfinished ESC [ falls
// apart into Esc and '[', not Alt+[. Alt+1 gives 78h instead of the digit's 02h, and ESC before
// Enter counts as two keys.
INSTANTIATE_TEST_SUITE_P(
    EscAndAlt, Decode,
    ::testing::Values(
        Case{"a lone ESC waits", "\x1b", false, {}, 0},
        Case{"a lone ESC is Esc on time-out", "\x1b", true, {kEscKey}, kAll},
        Case{"ESC ESC: the first is Esc, the second waits", "\x1b\x1b", false, {kEscKey}, 1},
        Case{"Esc before an arrow", "\x1b\x1b[A", false, {kEscKey, S(0x48)}, kAll},
        Case{"an incomplete CSI waits", "\x1b[", false, {}, 0},
        Case{"an incomplete CSI with parameters waits", "\x1b[1;5", false, {}, 0},
        Case{"an incomplete CSI on time-out is Esc and the rest", "\x1b[", true, {kEscKey, K(0x1A, '[')}, kAll},
        Case{"an incomplete SS3 on time-out", "\x1bO", true, {kEscKey, K(0x18, 'O')}, kAll},
        Case{"Alt+X", "\x1bx", false, {K(0x2D, 0)}, kAll},
        Case{"Alt+1", "\x1b" "1", false, {K(0x78, 0)}, kAll},
        Case{"ESC before Enter is Esc, then Enter", "\x1b\r", false, {kEscKey, K(0x1C, 0x0D)}, kAll},
        Case{"a key after a complete sequence", "\x1b[Bq", false, {S(0x50), K(0x10, 'q')}, kAll}),
    [](const auto& info) { return kvtest::CaseName(info.param.what); });

// In the CSI u form the number after the colon is the event: 2 repeats the press and 3 releases
// the key. Terminal replies share the same stream and must not leak out as typing, so an
// unfinished one waits, and an unknown or overlong one is swallowed. The limit counts the
// introducer: ESC _ plus 510 bytes, or the five bytes up to 'r' plus 507, make 512, and the 'a'
// after them is a key again. In a device attributes reply, 4 means sixel only after the first
// number, which is the terminal's class.
INSTANTIATE_TEST_SUITE_P(
    KeyboardProtocol, Decode,
    ::testing::Values(
        Case{"Esc press", "\x1b[27u", false, {S(0x01, 0x1B)}, kAll},
        Case{"Esc repeat", "\x1b[27;1:2u", false, {S(0x01, 0x1B)}, kAll},
        Case{"Esc release", "\x1b[27;1:3u", false, {Up(0x01)}, kAll},
        Case{"Up release", "\x1b[1;1:3A", false, {Up(0x48)}, kAll},
        Case{"PgDn release", "\x1b[6;1:3~", false, {Up(0x51)}, kAll},
        Case{"Enter", "\x1b[13u", false, {S(0x1C, 0x0D)}, kAll},
        Case{"Ctrl+C is Ctrl-Break", "\x1b[99;5u", false, {Of(InputKind::CtrlBreak)}, kAll},
        Case{"Ctrl+C release does nothing", "\x1b[99;5:3u", false, {}, kAll},
        Case{"Ctrl+Z suspends", "\x1b[122;5u", false, {Of(InputKind::Suspend)}, kAll},
        Case{"Ctrl+A", "\x1b[97;5u", false, {S(0x1E, 0x01)}, kAll},
        Case{"Alt+A", "\x1b[97;3u", false, {S(0x1E, 0)}, kAll},
        Case{"keypad 7", "\x1b[57406u", false, {S(0x47, '7')}, kAll},
        Case{"keypad Enter", "\x1b[57414u", false, {S(0x1C, 0x0D)}, kAll},
        Case{"keypad Up", "\x1b[57419u", false, {S(0x48)}, kAll},
        Case{"flags reply", "\x1b[?3u", false, {Flags(3)}, kAll},
        Case{"flags reply of none", "\x1b[?0u", false, {Flags(0)}, kAll},
        Case{"device attributes reply", "\x1b[?62;22c", false, {Of(InputKind::DeviceAttributes)}, kAll},
        Case{"both replies at once", "\x1b[?1u\x1b[?64;1c", false, {Flags(1), Of(InputKind::DeviceAttributes)}, kAll},
        Case{"device attributes with sixel", "\x1b[?62;4;22c", false, {Reply(InputKind::DeviceAttributes, kSixelAttribute)}, kAll},
        Case{"class 4 is not sixel", "\x1b[?4;6c", false, {Of(InputKind::DeviceAttributes)}, kAll},
        Case{"graphics protocol OK", "\x1b_Gi=31;OK\x1b\\", false, {Reply(InputKind::GraphicsReply, 1)}, kAll},
        Case{"graphics protocol error", "\x1b_Gi=31;EINVAL:bad\x1b\\", false, {Of(InputKind::GraphicsReply)}, kAll},
        Case{"other command string, then a key", "\x1b_xyz\x1b\\a", false, {K(0x1E, 'a')}, kAll},
        // 512 bytes without the terminator are dropped; what follows is typed.
        Case{"overlong command string", "\x1b_" + std::string(510, 'x') + "a", false, {K(0x1E, 'a')}, kAll},
        Case{"cell size in pixels", "\x1b[6;20;10t", false, {Size(6, 10, 20)}, kAll},
        Case{"text area in pixels", "\x1b[4;500;800t", false, {Size(4, 800, 500)}, kAll},
        // Termcap (XTGETTCAP) and SGR state (DECRQSS) answers, as mlterm, xterm and kitty give them.
        Case{"termcap colours 256", "\x1bP1+r436f=323536\x1b\\", false, {Reply(InputKind::ColourReply, 256)}, kAll},
        Case{"termcap RGB", "\x1bP1+r524742=38\x1b\\", false, {Reply(InputKind::ColourReply, kDirectColours)}, kAll},
        Case{"termcap without the name", "\x1bP0+r524742\x1b\\", false, {Of(InputKind::ColourReply)}, kAll},
        Case{"termcap of two names", "\x1bP1+r636f6c6f7273=3136;546e=78\x1b\\", false, {Reply(InputKind::ColourReply, 16)}, kAll},
        Case{"SGR state kept 24-bit, colon form", "\x1bP1$r0;38:2::1:2:3m\x1b\\", false,
             {Reply(InputKind::ColourReply, kDirectColours)}, kAll},
        Case{"SGR state kept 24-bit, semicolon form", "\x1bP1$r38;2;1;2;3m\x1b\\", false,
             {Reply(InputKind::ColourReply, kDirectColours)}, kAll},
        Case{"SGR state as a palette colour", "\x1bP1$r0;38;5;16m\x1b\\", false,
             {Reply(InputKind::ColourReply, kDirectColours)}, kAll},
        Case{"SGR state without the colour", "\x1bP1$r0m\x1b\\", false, {Of(InputKind::ColourReply)}, kAll},
        Case{"SGR state refused", "\x1bP0$r\x1b\\", false, {Of(InputKind::ColourReply)}, kAll},
        Case{"a reply waits for its terminator", "\x1bP1+r436f=32", false, {}, 0},
        Case{"ESC P alone waits", "\x1bP", false, {}, 0},
        Case{"ESC P alone is Alt+P once nothing follows", "\x1bP", true, {K(0x19, 0)}, kAll},
        Case{"ESC P and no reply is Alt+P", "\x1bPa", false, {K(0x19, 0), K(0x1E, 'a')}, kAll},
        Case{"overlong device control string", "\x1bP1+r" + std::string(507, '3') + "a", false, {K(0x1E, 'a')}, kAll},
        Case{"every reply in one read", "\x1b_Gi=31;OK\x1b\\\x1b[4;500;800t\x1b[6;20;10t\x1b[?62;4c", false,
             {Reply(InputKind::GraphicsReply, 1), Size(4, 800, 500), Size(6, 10, 20), Reply(InputKind::DeviceAttributes, kSixelAttribute)}, kAll}),
    [](const auto& info) { return kvtest::CaseName(info.param.what); });

// In the button code 32 marks motion, 64 the wheel and 16 Ctrl, which is dropped: 32 is a drag
// with Left, 16 a plain Left press. SGR tells release from press by a final 'm' and still names
// the button. The X10 release code 3 names none, hence MouseButton::None. CSI M is not complete at
// its 'M', since three more bytes must follow.
INSTANTIATE_TEST_SUITE_P(
    Mouse, Decode,
    ::testing::Values(
        Case{"SGR left press", "\x1b[<0;10;5M", false, {M(MouseButton::Left, true, false, 10, 5)}, kAll},
        Case{"SGR left release", "\x1b[<0;10;5m", false, {M(MouseButton::Left, false, false, 10, 5)}, kAll},
        Case{"SGR right press", "\x1b[<2;80;25M", false, {M(MouseButton::Right, true, false, 80, 25)}, kAll},
        Case{"SGR right release", "\x1b[<2;80;25m", false, {M(MouseButton::Right, false, false, 80, 25)}, kAll},
        Case{"SGR drag with left", "\x1b[<32;11;5M", false, {M(MouseButton::Left, true, true, 11, 5)}, kAll},
        Case{"SGR with Ctrl held", "\x1b[<16;3;4M", false, {M(MouseButton::Left, true, false, 3, 4)}, kAll},
        Case{"SGR past column 223", "\x1b[<0;300;5M", false, {M(MouseButton::Left, true, false, 300, 5)}, kAll},
        Case{"SGR wheel", "\x1b[<64;1;1M", false, {M(MouseButton::WheelUp, true, false, 1, 1)}, kAll},
        Case{"SGR incomplete waits", "\x1b[<0;10", false, {}, 0},
        Case{"X10 left press", X10(0, 10, 5), false, {M(MouseButton::Left, true, false, 10, 5)}, kAll},
        Case{"X10 release", X10(3, 10, 5), false, {M(MouseButton::None, false, false, 10, 5)}, kAll},
        Case{"X10 incomplete waits", "\x1b[M !", false, {}, 0}),
    [](const auto& info) { return kvtest::CaseName(info.param.what); });

// An unknown but complete CSI is consumed whole so that its letters are not typed, while text
// between paste marks is. A control byte inside a CSI discards the sequence and is then decoded
// itself, here as Ctrl+A. The endless one is dropped without waiting for a time-out; otherwise it
// would hold up the keys behind it.
INSTANTIATE_TEST_SUITE_P(
    Garbage, Decode,
    ::testing::Values(
        Case{"unknown CSI ignored", "\x1b[?1049h", false, {}, kAll},
        Case{"bracketed paste marks ignored", "\x1b[200~x\x1b[201~", false, {K(0x2D, 'x')}, kAll},
        Case{"a control byte breaks a CSI off", "\x1b[1;2\x01", false, {K(0x1E, 0x01)}, kAll},
        Case{"CSI broken off at once", "\x1b[\x01", false, {K(0x1E, 0x01)}, kAll},
        Case{"an endless CSI is dropped", "\x1b[" + std::string(100, '1'), false, {}, kAll}),
    [](const auto& info) { return kvtest::CaseName(info.param.what); });

// The Esc deadline through the queue the host keeps: bytes arrive at given times.
TEST(InputQueue, LoneEscBecomesEscAfterFiftyMilliseconds) {
  InputQueue q;
  std::vector<InputEvent> out;
  FeedInput(q, "\x1b", 0);
  // The byte arrived at time 0, so the deadline equals the time-out itself.
  EXPECT_EQ(InputDeadline(q), kEscTimeoutNs);
  // One nanosecond early the ESC must still be waiting; at the deadline itself it is already due.
  TakeInput(q, kEscTimeoutNs - 1, out);
  EXPECT_TRUE(out.empty());
  TakeInput(q, kEscTimeoutNs, out);
  EXPECT_EQ(out, std::vector<InputEvent>{kEscKey});
  // With nothing left waiting there is no deadline, which is reported as -1.
  EXPECT_EQ(InputDeadline(q), -1);
}

TEST(InputQueue, SequenceSplitAcrossReadsWithinTheDeadline) {
  InputQueue q;
  std::vector<InputEvent> out;
  FeedInput(q, "\x1b", 0);
  TakeInput(q, 30'000'000, out);
  // Moves the deadline from 50 ms to 80 ms. Counted from the ESC, the take at 60 ms would already
  // have split the sequence into Esc and '['.
  FeedInput(q, "[", 30'000'000);
  // The deadline runs from the last byte.
  TakeInput(q, 60'000'000, out);
  EXPECT_TRUE(out.empty());
  // 70 ms is still before 80 ms, so the three bytes from three reads join into one Down key.
  FeedInput(q, "B", 70'000'000);
  TakeInput(q, 70'000'000, out);
  EXPECT_EQ(out, std::vector<InputEvent>{S(0x50)});
}

// The same bytes in one read would be the Up arrow. Here the take at 60 ms has already given the
// ESC away as a key, so what follows is plain typing.
TEST(InputQueue, BytesAfterTheDeadlineAreKeysOfTheirOwn) {
  InputQueue q;
  std::vector<InputEvent> out;
  FeedInput(q, "\x1b", 0);
  TakeInput(q, 60'000'000, out);
  FeedInput(q, "[A", 70'000'000);
  TakeInput(q, 70'000'000, out);
  EXPECT_EQ(out, (std::vector<InputEvent>{kEscKey, K(0x1A, '['), K(0x1E, 'A')}));
}

// Port 60h break codes: made up 100 ms after the press unless the terminal reports them.
TEST(ReleaseSchedule, MadeUpReleasesAndTheTerminalsOwn) {
  struct Step {
    const char* what;
    InputEvent key;
    bool protocol_on;
    bool released_at_100ms;
  };
  // A plain byte gets no release report even with the protocol on, so its release is always made
  // up. For a key that came as a sequence under the protocol, a made-up release would let go of a
  // key that may still be held.
  const Step steps[] = {
      {"a typed letter", K(0x1E, 'a'), false, true},
      {"a typed letter with the protocol on", K(0x1E, 'a'), true, true},
      {"an arrow without the protocol", S(0x48), false, true},
      {"an arrow with the protocol", S(0x48), true, false},
      {"Esc from the protocol", S(0x01, 0x1B), true, false},
  };
  for (const Step& s : steps) {
    ReleaseSchedule r;
    std::vector<std::uint8_t> due;
    // Pressing at 1000 instead of 0 shows that the deadline counts from the press.
    NoteKeyPress(r, s.key, s.protocol_on, 1000);
    TakeDueReleases(r, 1000 + kSynthesisedReleaseNs - 1, due);
    EXPECT_TRUE(due.empty()) << s.what;
    TakeDueReleases(r, 1000 + kSynthesisedReleaseNs, due);
    // Zero means that the schedule leaves the key down until the terminal reports its release.
    EXPECT_EQ(due.size(), s.released_at_100ms ? 1u : 0u) << s.what;
    if (!due.empty()) {
      EXPECT_EQ(due[0], s.key.scan) << s.what;
    }
  }
}

// A release the terminal reports at once after its press (a scripted key) waits until the
// press has been there 50 ms; a later one goes at once; a press again in between keeps
// the key down.
TEST(ReleaseSchedule, ReportedReleasesHardOnThePressWait) {
  const std::int64_t t = 1'000'000'000;
  ReleaseSchedule r;
  std::vector<std::uint8_t> due;
  NoteKeyPress(r, S(0x01, 0x1B), true, t);
  // False tells the caller not to pass the release on now; it comes out of TakeDueReleases later.
  EXPECT_FALSE(TakeReportedRelease(r, 0x01, t + 1'000'000));
  TakeDueReleases(r, t + kMinimumPressNs - 1, due);
  EXPECT_TRUE(due.empty());
  // The wait counts from the press at t, not from the release reported 1 ms after it.
  TakeDueReleases(r, t + kMinimumPressNs, due);
  EXPECT_EQ(due, std::vector<std::uint8_t>{0x01});

  NoteKeyPress(r, S(0x48), true, t);
  // Exactly at the minimum the release no longer has to wait, so true lets the caller send it at
  // once.
  EXPECT_TRUE(TakeReportedRelease(r, 0x48, t + kMinimumPressNs));
  // A release of a key never seen pressed (pressed before the program started) goes too.
  EXPECT_TRUE(TakeReportedRelease(r, 0x50, t));

  NoteKeyPress(r, S(0x01, 0x1B), true, t);
  EXPECT_FALSE(TakeReportedRelease(r, 0x01, t + 1'000'000));
  // This press cancels the release held back since the 1 ms report. If that stayed scheduled for
  // 50 ms, it would lift a key that is down again.
  NoteKeyPress(r, S(0x01, 0x1B), true, t + 2'000'000);
  due.clear();
  // Ten times the minimum is far beyond the point where the held release was due, so an empty list
  // shows it is gone and not just late.
  TakeDueReleases(r, t + 10 * kMinimumPressNs, due);
  EXPECT_TRUE(due.empty());
}

TEST(ReleaseSchedule, RepeatsMoveTheReleaseAndKeysReleaseInOrder) {
  ReleaseSchedule r;
  std::vector<std::uint8_t> due;
  NoteKeyPress(r, K(0x1E, 'a'), false, 0);
  NoteKeyPress(r, K(0x30, 'b'), false, 10);
  NoteKeyPress(r, K(0x1E, 'a'), false, 50);  // typematic repeat of a
  // The repeat moved a's release from 100 ms to 100 ms plus 50 ns, so b, pressed 10 ns after the
  // first a, is now the first one due.
  EXPECT_EQ(NextReleaseDue(r), 10 + kSynthesisedReleaseNs);
  TakeDueReleases(r, 50 + kSynthesisedReleaseNs, due);
  // The order follows the due times, not the first presses, and the repeated key is released once.
  EXPECT_EQ(due, (std::vector<std::uint8_t>{0x30, 0x1E}));
  EXPECT_EQ(NextReleaseDue(r), -1);
  // Nothing to release for what has no key.
  NoteKeyPress(r, Of(InputKind::CtrlBreak), false, 0);
  EXPECT_EQ(NextReleaseDue(r), -1);
}

// The mouse in driver units: the screen is 80x25 cells at (11,3) of a 100x30 terminal.
TEST(MouseTracker, CellsToDriverUnitsAndButtons) {
  // Column and row count from 1, so the cell at (11,3) is the driver's (0,0).
  const ScreenArea area{11, 3, 80, 25};
  struct Step {
    InputEvent report;
    int x, y;
    int buttons;
    bool changed;
  };
  // A cell is 8 units each way: column 90, row 27 gives (90 - 11) * 8 = 632 and (27 - 3) * 8 =
  // 192. Left is bit 0 and Right is bit 1 of buttons, so both together are 3. Middle and wheel
  // reports change nothing, not even the position: the wheel at (11,3) leaves 632,192.
  const Step steps[] = {
      {M(MouseButton::Left, true, false, 11, 3), 0, 0, 1, true},
      {M(MouseButton::Left, true, true, 12, 4), 8, 8, 1, true},        // drag
      {M(MouseButton::Right, true, false, 90, 27), 632, 192, 3, true},  // bottom-right cell
      {M(MouseButton::Left, false, false, 90, 27), 632, 192, 2, true},
      {M(MouseButton::Right, false, false, 100, 30), 632, 192, 0, true},  // outside: clamped
      {M(MouseButton::Middle, true, false, 100, 30), 632, 192, 0, false},
      {M(MouseButton::WheelUp, true, false, 11, 3), 632, 192, 0, false},
      {M(MouseButton::Left, true, false, 1, 1), 0, 0, 1, true},  // outside: clamped
      {M(MouseButton::None, false, false, 1, 1), 0, 0, 0, true},  // X10 release: all up
  };
  // One tracker runs through all the steps, and each expectation builds on the state left by the
  // one before. Releasing Left gives 2, for example, because Right is still down, so steps cannot
  // be reordered or removed singly.
  MouseTracker mouse;
  for (std::size_t i = 0; i < std::size(steps); ++i) {
    const Step& s = steps[i];
    EXPECT_EQ(ApplyMouseReport(mouse, s.report, area), s.changed) << "step " << i;
    EXPECT_EQ(mouse.x, s.x) << "step " << i;
    EXPECT_EQ(mouse.y, s.y) << "step " << i;
    EXPECT_EQ(mouse.buttons, s.buttons) << "step " << i;
  }
}

}  // namespace
}  // namespace ttyhost

namespace ttyhost {
namespace {

// A click whose press and release come in one read is held apart for the polling
// program; a slow click passes straight through; later reports wait their turn.
TEST(MouseReportQueue, FastClicksAreHeldApartInOrder) {
  const InputEvent press = M(MouseButton::Left, true, false, 5, 5);
  const InputEvent release = M(MouseButton::Left, false, false, 5, 5);
  const InputEvent drag = M(MouseButton::Right, true, true, 6, 5);
  MouseReportQueue q;
  std::vector<InputEvent> out;
  QueueMouseReport(q, press, 0, out);
  QueueMouseReport(q, release, 0, out);
  // The drag needs no delay of its own, but passing it on now would put it ahead of the held
  // release.
  QueueMouseReport(q, drag, 0, out);
  EXPECT_EQ(out, std::vector<InputEvent>{press});
  // The release is due a minimum click after its press, which went out at time 0.
  EXPECT_EQ(NextMouseReportDue(q), kMinimumClickNs);
  out.clear();
  TakeDueMouseReports(q, kMinimumClickNs - 1, out);
  EXPECT_TRUE(out.empty());
  // One take at the deadline gives both: the drag was waiting only for the release in front of it.
  TakeDueMouseReports(q, kMinimumClickNs, out);
  EXPECT_EQ(out, (std::vector<InputEvent>{release, drag}));
  EXPECT_EQ(NextMouseReportDue(q), -1);

  // A human click, 80 ms long: nothing held.
  out.clear();
  QueueMouseReport(q, press, 1'000'000'000, out);
  // 80 ms after the press is past the minimum, so the release goes straight out. The queue is
  // reused, which works because the part above left it empty.
  QueueMouseReport(q, release, 1'080'000'000, out);
  EXPECT_EQ(out, (std::vector<InputEvent>{press, release}));
  EXPECT_EQ(NextMouseReportDue(q), -1);

  // A second fast click right behind a held one keeps both presses visible.
  out.clear();
  const std::int64_t t = 2'000'000'000;
  QueueMouseReport(q, press, t, out);
  QueueMouseReport(q, release, t, out);
  QueueMouseReport(q, press, t, out);
  QueueMouseReport(q, release, t, out);
  // A take this late empties the queue in one call, so this part checks order and completeness;
  // the timing of a second click is checked in the next test.
  TakeDueMouseReports(q, t + 10 * kMinimumClickNs, out);
  EXPECT_EQ(out, (std::vector<InputEvent>{press, release, press, release}));
  ASSERT_EQ(q.held.size(), 0u);
}

TEST(MouseReportQueue, SecondPressWaitsOnlyForItsOwnRelease) {
  const InputEvent press = M(MouseButton::Left, true, false, 5, 5);
  const InputEvent release = M(MouseButton::Left, false, false, 5, 5);
  MouseReportQueue q;
  std::vector<InputEvent> out;
  const std::int64_t t = 0;
  QueueMouseReport(q, press, t, out);
  QueueMouseReport(q, release, t, out);
  QueueMouseReport(q, press, t, out);   // due with the first release
  QueueMouseReport(q, release, t, out);  // due a minimum click later
  out.clear();
  // The second press had to wait for the first release but needs no gap after it, so both come out
  // together.
  TakeDueMouseReports(q, kMinimumClickNs, out);
  EXPECT_EQ(out, (std::vector<InputEvent>{release, press}));
  out.clear();
  // The second click's time counts from when its press was handed out, not from its arrival at 0.
  // Otherwise its release would have come out with the press, and a polling program would miss the
  // click.
  TakeDueMouseReports(q, 2 * kMinimumClickNs - 1, out);
  EXPECT_TRUE(out.empty());
  TakeDueMouseReports(q, 2 * kMinimumClickNs, out);
  EXPECT_EQ(out, std::vector<InputEvent>{release});
}

}  // namespace
}  // namespace ttyhost

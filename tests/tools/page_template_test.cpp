// Pages filled in one pass: each value escaped for where it lands, never read again.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "tools/page_template.h"

namespace {

using tool::FillPage;
using tool::PageContext;

TEST(PageTemplate, EachValueEscapedForItsPlaceAndNeverFilledAgain) {
  struct Row {
    const char* name;
    PageContext context;
    std::string value;
    std::string expected;
  };
  const Row rows[] = {
      {"text", PageContext::Text, "<b>&\"'", "&lt;b&gt;&amp;&quot;&#39;"},
      {"attribute", PageContext::Attribute, "\" onload=\"x", "&quot; onload=&quot;x"},
      // Nothing in the string ends the script or a comment; the line separators old
      // scripts took for line ends are escaped too.
      {"json", PageContext::ScriptJson, "\"</script><!--\\\n\x01\xE2\x80\xA8",
       "\"\\\"\\u003c/script\\u003e\\u003c!--\\\\\\u000a\\u0001\\u2028\""},
      {"url", PageContext::Url, "a b/\"c\":x#y?z", "a%20b/%22c%22%3Ax#y%3Fz"},
      {"markup", PageContext::Markup, "<i>", "<i>"},
      // A value naming a placeholder is its text: the template is read once.
      {"placeholder", PageContext::Text, "@V@@@", "@V@@@"},
  };
  for (const Row& row : rows)
    EXPECT_EQ(FillPage("[@V@]", {{"V", row.context, row.value}}), "[" + row.expected + "]") << row.name;
  EXPECT_EQ(FillPage("a@@b @X@@Y@", {{"X", PageContext::Text, "1"}, {"Y", PageContext::Text, "@X@"}}), "a@b 1@X@");
  EXPECT_THROW(FillPage("@MISSING@", {}), std::logic_error);
  EXPECT_THROW(FillPage("an @ alone", {}), std::logic_error);
}

}  // namespace

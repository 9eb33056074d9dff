// The page's parameters: read in their order, each checked against its own form;
// the hostile ones are refused whole.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "hostcontrol/PageParameters.h"

namespace {

using vctl::PageParam;

// Stands in for a web page in these tests. It is handed to `Load` as the untyped context pointer
// and reaches `Read` again through a cast, so both ends must agree on this type.
struct Page {
  std::map<std::string, std::string> params;
  // Names in the order they were requested, including those the page doesn't have, so a test can
  // check the sequence of lookups and not just their results.
  std::vector<std::string> asked;
};

// Lookup callback given to `Load`. It returns 1 and points `*value` at the text when the page has
// the parameter; otherwise it returns 0 and leaves `*value` untouched. The pointer refers to the
// string held in `params`, so that map entry must outlive its use and stay unchanged meanwhile.
int Read(void* context, const char* name, const char** value) {
  auto* page = static_cast<Page*>(context);
  // Recorded before the lookup: the first page below holds only one of the six names, and the
  // other five would otherwise be absent from `asked`.
  page->asked.push_back(name);
  const auto it = page->params.find(name);
  if (it == page->params.end()) return 0;
  *value = it->second.c_str();
  return 1;
}

// Loads two pages in turn into one `PageParameters`, to tell a value that was never given from one
// the later page merely omits.
TEST(PageParameters, ReadInOrderMissingKeepsItsValue) {
  Page page;
  page.params["Corvex"] = "yes";
  vctl::PageParameters params;
  params.Load(Read, &page);
  // The whole list is compared, so an additional, repeated or reordered request fails too. The
  // parentheses around the vector keep the macro from splitting its arguments at the commas inside
  // the braces.
  EXPECT_EQ(page.asked, (std::vector<std::string>{"DownloadUrl", "Options", "AnonymousScores", "HideLogos",
                                                  "Corvex", "GameData"}));
  EXPECT_EQ(params.Get(PageParam::kCorvex), "yes");
  for (PageParam p : {PageParam::kDownloadUrl, PageParam::kOptions, PageParam::kAnonymousScores,
                      PageParam::kHideLogos, PageParam::kGameData})
    EXPECT_EQ(params.Get(p), "") << vctl::PageParamName(p);

  // This page lacks Corvex, which the first one set to "yes", and brings Options, which was still
  // empty after the first load.
  Page second;
  second.params["Options"] = "a=1";
  params.Load(Read, &second);
  EXPECT_EQ(params.Get(PageParam::kCorvex), "yes");
  EXPECT_EQ(params.Get(PageParam::kOptions), "a=1");
  // A parameter the page lacks doesn't count as refused, though each load met five of them.
  EXPECT_TRUE(params.Refused().empty());
}

// Judges each row by two routes that must agree: the bare form check, and `Set` followed by the
// list of refused parameters.
TEST(PageParameters, Forms) {
  const std::string longest(vctl::kMaxParamLength, 'a');
  // Many rows come in pairs on either side of a limit, such as port 65535 against 65536, or 16
  // characters against 17. When a limit changes, move both rows of its pair.
  const struct {
    PageParam param;
    // Some literals are split before "cheat" because a hex escape takes in every hex digit that
    // follows: "\xADcheat" would read the c as part of the escape.
    std::string value;
    bool accepted;
  } cases[] = {
      {PageParam::kDownloadUrl, "http://example.com/get?x=1&y=2", true},
      {PageParam::kDownloadUrl, "HTTPS://shop.example.com:8443/a/b#top", true},
      {PageParam::kDownloadUrl, "http://example.com", true},
      {PageParam::kDownloadUrl, "http://x/" + std::string(vctl::kMaxParamLength - 9, 'a'), true},
      {PageParam::kDownloadUrl, "http://x/" + std::string(vctl::kMaxParamLength - 8, 'a'), false},
      {PageParam::kDownloadUrl, "http://x/ -host=/bin/sh", false},
      {PageParam::kDownloadUrl, "http://x/-host=/bin/sh", false},
      {PageParam::kDownloadUrl, "http://x/a-wd=/tmp", false},
      {PageParam::kDownloadUrl, "http://x/?options=cheatmode=1", false},
      {PageParam::kDownloadUrl, "http://x/a-anon", false},  // completed by the blank that follows it
      {PageParam::kDownloadUrl, "http://x/a\"b", false},
      {PageParam::kDownloadUrl, "http://x/\xC4\xA0-xk=1", false},  // U+0120, a blank once narrowed
      {PageParam::kDownloadUrl,
       "http://x/\xC4\xAD"
       "cheat",
       false},  // U+012D, a '-' once narrowed
      {PageParam::kDownloadUrl, "javascript:alert(1)", false},
      {PageParam::kDownloadUrl, "ftp://example.com/", false},
      {PageParam::kDownloadUrl, "http://", false},
      {PageParam::kDownloadUrl, "http://user@host/", false},
      {PageParam::kDownloadUrl, "http://x:123456/", false},
      {PageParam::kDownloadUrl, "http://x:99999/", false},
      {PageParam::kDownloadUrl, "http://x:0/", false},
      {PageParam::kDownloadUrl, "http://x:00000", false},
      {PageParam::kDownloadUrl, "http://x:65535/", true},
      {PageParam::kDownloadUrl, "http://x:65536/", false},
      {PageParam::kDownloadUrl, "http://x:1", true},
      {PageParam::kDownloadUrl, "http://x/\ty", false},
      {PageParam::kOptions, "a=1&b=2", true},
      {PageParam::kOptions, "lang=en_GB&path=/x/y%20z&list=1,2:3+4&e=", true},
      {PageParam::kOptions, "a=1&options=2", false},
      {PageParam::kOptions, "a=1 b=2", false},
      {PageParam::kOptions, "a", false},
      {PageParam::kOptions, "=1", false},
      {PageParam::kOptions, "a=1&&b=2", false},
      {PageParam::kOptions, "a=1&", false},
      {PageParam::kOptions, "a=-xk=1", false},
      {PageParam::kOptions, "a=1=2", false},
      {PageParam::kOptions, "a=" + std::string(vctl::kMaxParamLength - 2, '1'), true},
      {PageParam::kOptions, "a=" + std::string(vctl::kMaxParamLength - 1, '1'), false},
      {PageParam::kAnonymousScores, "1", true},
      {PageParam::kAnonymousScores, "abc123", true},
      {PageParam::kAnonymousScores, "1234567890123456", true},
      {PageParam::kAnonymousScores, "12345678901234567", false},
      {PageParam::kAnonymousScores, "1 -cheat", false},
      {PageParam::kAnonymousScores, "-cheat", false},
      {PageParam::kAnonymousScores,
       "1\xC4\xAD"
       "cheat",
       false},
      {PageParam::kHideLogos, "1", true},
      {PageParam::kHideLogos, "1234567890123456", true},
      {PageParam::kHideLogos, "12345678901234567", false},
      {PageParam::kHideLogos, "--multiple", false},
      {PageParam::kHideLogos, "1_2", false},
      {PageParam::kCorvex, "yes", true},
      {PageParam::kCorvex, "any words at all, 100%", true},
      {PageParam::kCorvex, longest, true},
      {PageParam::kCorvex, longest + "a", false},
      {PageParam::kCorvex, "-xk=1", false},
      {PageParam::kCorvex, "yes\"", false},
      {PageParam::kCorvex, "a\x01", false},
      {PageParam::kCorvex, "a\x7f", false},
      {PageParam::kCorvex, "options=a", false},
      {PageParam::kGameData, "-halvo -upsell_levels=3 -max_levels=1234 foo.bar", true},
      {PageParam::kGameData, "-halvo", true},
      {PageParam::kGameData, "plain_word", true},
      {PageParam::kGameData, "-max_levels=12345", false},
      {PageParam::kGameData, "-max_levels=1", true},
      {PageParam::kGameData, "-upsell_levels=1234", true},
      {PageParam::kGameData, "-upsell_levels=12345", false},
      {PageParam::kGameData, "-halvo " + std::string(vctl::kMaxParamLength - 7, 'w'), true},
      {PageParam::kGameData, "-halvo " + std::string(vctl::kMaxParamLength - 6, 'w'), false},
      {PageParam::kGameData, "-upsell_levels=", false},
      {PageParam::kGameData, "-upsell_levels", false},
      {PageParam::kGameData, "-max_levels=1x", false},
      {PageParam::kGameData, "-halvo -wd=/tmp", false},
      {PageParam::kGameData, "--multiple", false},
      {PageParam::kGameData, "-cheat", false},
      {PageParam::kGameData, "-corvex", false},
      {PageParam::kGameData, "x-nimbo", false},
      {PageParam::kGameData, "-halvo  foo", false},
      {PageParam::kGameData, " foo", false},
      {PageParam::kGameData, "foo ", false},
      {PageParam::kGameData, "a=b", false},
  };
  for (const auto& c : cases) {
    // The value is cut to 60 characters in the message since the rows at the length limit may be
    // long; `substr` accepts shorter values as they are.
    EXPECT_EQ(vctl::IsParamInForm(c.param, c.value), c.accepted)
        << vctl::PageParamName(c.param) << ": " << c.value.substr(0, 60);
    // A fresh object for each row, so the refused list can't carry over a parameter from an
    // earlier one.
    vctl::PageParameters params;
    params.Set(c.param, c.value);
    const std::vector<PageParam> refused = params.Refused();
    if (c.accepted) {
      EXPECT_TRUE(refused.empty());
    } else {
      // The list must hold exactly this one parameter, so a refusal recorded twice or under
      // another parameter fails as well.
      EXPECT_EQ(refused, std::vector<PageParam>{c.param}) << c.value.substr(0, 60);
    }
  }
  // Not set is always in form.
  for (int i = 0; i < vctl::kPageParamCount; ++i)
    EXPECT_TRUE(vctl::IsParamInForm(static_cast<PageParam>(i), ""));
}

}  // namespace

/*
 * Loads the page's parameters through the caller's reader and decides which of them have a form
 * fit for the game's command line. Load stores what it gets without judging it; Refused then runs
 * IsParamInForm over each stored value and lists the failures. The form checks work by allow-list:
 * they name the characters a value may hold and refuse the rest, and they change nothing in it.
 */
#include "hostcontrol/PageParameters.h"

#include <algorithm>
#include <string_view>

#include "engine/platform/CommandLineOptions.h"

namespace vctl {
namespace {

// Indexed by PageParam, so the order must be that of the enumerators; a swap would load a value
// under another parameter's rules.
constexpr const char* kNames[kPageParamCount] = {"DownloadUrl", "Options", "AnonymousScores",
                                                 "HideLogos",   "Corvex",  "GameData"};

bool IsAlnum(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}
bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

bool AllOf(std::string_view text, std::string_view extra) {
  for (char c : text) {
    if (!IsAlnum(c) && extra.find(c) == std::string_view::npos) return false;
  }
  return true;
}

// Printable ASCII without a quote, no longer than the cap.
bool IsPlainText(std::string_view value) {
  if (value.size() > kMaxParamLength) return false;
  for (char c : value) {
    if (c < 0x20 || c > 0x7e || c == '"') return false;
  }
  return true;
}

// No option text of the game inside the value, nor one that the blank following
// it on the command line would complete ("-anon").
bool HoldsNoOption(std::string_view value) {
  const std::string followed = std::string(value) + ' ';
  return cmdline::FindSearchedOption(followed) == nullptr;
}

// Lowers the letters of `text` only, so `prefix` must be given in lower case.
bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i) {
    const char c = text[i] >= 'A' && text[i] <= 'Z' ? static_cast<char>(text[i] - 'A' + 'a') : text[i];
    if (c != prefix[i]) return false;
  }
  return true;
}

// "http://" or "https://", a host name with an optional port (1-65535), then an optional
// path, query or fragment of the characters an address may hold.
bool IsWebAddress(std::string_view url) {
  size_t at = 0;
  if (StartsWithNoCase(url, "http://")) {
    at = 7;
  } else if (StartsWithNoCase(url, "https://")) {
    at = 8;
  } else {
    return false;
  }
  const size_t hostEnd = url.find_first_of(":/?#", at);
  const std::string_view host = url.substr(at, hostEnd == std::string_view::npos ? url.npos : hostEnd - at);
  if (host.empty() || !AllOf(host, ".-")) return false;
  at += host.size();
  if (at < url.size() && url[at] == ':') {
    size_t digits = 0;
    while (at + 1 + digits < url.size() && IsDigit(url[at + 1 + digits])) ++digits;
    // The cap of five digits also keeps the sum below within int: 99999 at most, which the range
    // test then refuses. Leading zeros count as digits, so "00080" passes as 80.
    if (digits == 0 || digits > 5) return false;
    int port = 0;
    for (size_t i = 0; i < digits; ++i) port = port * 10 + (url[at + 1 + i] - '0');
    if (port < 1 || port > 65535) return false;
    at += 1 + digits;
  }
  if (at == url.size()) return true;
  if (url[at] != '/' && url[at] != '?' && url[at] != '#') return false;
  return AllOf(url.substr(at), "-._~:/?#[]@!$&'()*+,;=%");
}

bool IsOptionPairs(std::string_view pairs) {
  size_t start = 0;
  for (;;) {
    const size_t end = std::min(pairs.find('&', start), pairs.size());
    const std::string_view pair = pairs.substr(start, end - start);
    const size_t eq = pair.find('=');
    // A key is required, a value is not: "A=" passes and "=1" fails. A trailing '&' leaves an
    // empty last pair, so "A=1&" fails here too.
    if (eq == std::string_view::npos || eq == 0) return false;
    // Only the first '=' divides the pair. A second one falls into the value, whose set does not
    // hold it, so "A=1=2" is refused.
    if (!AllOf(pair.substr(0, eq), "_.") || !AllOf(pair.substr(eq + 1), "_.,:/%+")) return false;
    if (end == pairs.size()) return true;
    start = end + 1;
  }
}

bool IsShortWord(std::string_view word) {
  return !word.empty() && word.size() <= 16 && AllOf(word, "");
}

bool IsNumberedOption(std::string_view word, std::string_view option) {
  // The size is tested before the character after the option is read, so a word that is just the
  // option text is refused without reading past its end.
  if (word.substr(0, option.size()) != option || word.size() <= option.size() || word[option.size()] != '=')
    return false;
  const std::string_view digits = word.substr(option.size() + 1);
  return !digits.empty() && digits.size() <= 4 &&
         digits.find_first_not_of("0123456789") == std::string_view::npos;
}

bool IsGameDataWord(std::string_view word) {
  if (word == cmdline::kHalvo) return true;
  if (IsNumberedOption(word, cmdline::kUpsellLevels) || IsNumberedOption(word, cmdline::kMaxLevels))
    return true;
  // The empty word fails, and with it a leading, trailing or doubled blank in GameData, since each
  // of these makes an empty piece in IsGameData.
  return !word.empty() && AllOf(word, "_.");
}

bool IsGameData(std::string_view data) {
  size_t start = 0;
  for (;;) {
    const size_t end = std::min(data.find(' ', start), data.size());
    if (!IsGameDataWord(data.substr(start, end - start))) return false;
    if (end == data.size()) return true;
    start = end + 1;
  }
}

}  // namespace

const char* PageParamName(PageParam param) {
  return kNames[static_cast<int>(param)];
}

bool IsParamInForm(PageParam param, const std::string& value) {
  // Must come first: the web address, option pair, short word and GameData checks all refuse an
  // empty value, which here means not set.
  if (value.empty()) return true;
  if (!IsPlainText(value)) return false;
  switch (param) {
    case PageParam::kDownloadUrl:
      return HoldsNoOption(value) && IsWebAddress(value);
    case PageParam::kOptions:
      return HoldsNoOption(value) && IsOptionPairs(value);
    case PageParam::kAnonymousScores:
    case PageParam::kHideLogos:
      return IsShortWord(value);
    case PageParam::kCorvex:
      return HoldsNoOption(value);
    // The three option words are the point of GameData; a plain word holds no '-'
    // or '=' and so no option text.
    case PageParam::kGameData:
      return IsGameData(value);
  }
  return false;
}

void PageParameters::Load(vantorelctl_param_reader reader, void* context) {
  if (!reader) return;
  for (int i = 0; i < kPageParamCount; ++i) {
    // Set to null anew for each parameter, so a reader that answers true without giving a value
    // cannot leave the previous parameter's pointer to be stored under this name.
    const char* value = nullptr;
    if (reader(context, kNames[i], &value) && value) mValues[i] = value;
  }
}

std::vector<PageParam> PageParameters::Refused() const {
  std::vector<PageParam> refused;
  for (int i = 0; i < kPageParamCount; ++i) {
    if (!IsParamInForm(static_cast<PageParam>(i), mValues[i])) refused.push_back(static_cast<PageParam>(i));
  }
  return refused;
}

}  // namespace vctl

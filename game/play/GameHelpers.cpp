/*
 * Looks texts up by label, turns vectors into angles and shapes numbers and names for display.
 * Text lookups share one replaceable table pointer, which CurrentTable resolves anew on each call,
 * and FormatNumber fetches its separator the same way.
 */
#include "game/play/GameHelpers.h"

#include <cmath>
#include <numbers>

#include "engine/services/TEngine.h"
#include "engine/text/TStringTable.h"

namespace {

const TStringTable* gTable = nullptr;

const TStringTable* CurrentTable() {
  if (gTable) return gTable;
  TEngine* engine = TEngine::Instance();
  return engine ? engine->GetStringTable() : nullptr;
}

}  // namespace

void SetGameStringTable(const TStringTable* table) { gTable = table; }

TString GetText(const TString& label, const TString& a1, const TString& a2, const TString& a3,
                const TString& a4, const TString& a5, const TString& a6) {
  const TStringTable* table = CurrentTable();
  if (!table) return label;
  const TString args[6] = {a1, a2, a3, a4, a5, a6};
  return table->Lookup(label, 6, args);
}

float AngleOf(float x, float y) {
  constexpr float kPi = std::numbers::pi_v<float>;
  // Absolute values keep f within 0 to pi/2, and the signs then pick the quadrant: (-1, -1) has f
  // = pi/4 and gives 5pi/4. Taking x == 0 apart avoids a division by zero.
  const float f = x != 0 ? std::atan(std::fabs(y) / std::fabs(x)) : kPi / 2;
  if (x >= 0) return y >= 0 ? f : -f;
  return y >= 0 ? kPi - f : kPi + f;
}

TString FormatNumber(int n) {
  const TString digits = TString::Format("%d", n);
  // Without a table GetText would return the word "separator" itself, hence the comma.
  const TString separator = CurrentTable() ? GetText("separator") : TString(",");
  const char* s = digits.CStr();
  const int length = static_cast<int>(std::char_traits<char>::length(s));
  // The sign stands before the groups and counts as none of their digits.
  const int first = s[0] == '-' ? 1 : 0;
  TString out(s, unsigned(first));
  for (int i = first; i < length; ++i) {
    out += TString(s + i, 1);
    // With a comma, -1234 becomes "-1,234": three digits remain after the 1. No separator follows
    // the last digit.
    if (i != length - 1 && (length - i - 1) % 3 == 0) out += separator;
  }
  return out;
}

TString CutAtParenthesis(const TString& text) {
  const int at = text.FindChar('(');
  if (at < 0) return text;
  if (at == 0) return TString();
  return text.Mid(0, at - 1);
}

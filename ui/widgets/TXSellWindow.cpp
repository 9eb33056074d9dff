/*
 * Fills a layout's numbered text windows from an XML list of games and opens the stored web
 * addresses on request. The constructor binds two script functions, which act on the window
 * constructed last. SetupXSell must run once the child windows exist, because it finds them by
 * name; it reads the file, hides the slots without a game and centres the buttons and logos.
 * LaunchGameLink then uses the addresses that reading stored.
 */
#include "ui/widgets/TXSellWindow.h"

#include <cstdint>
#include <string>

#include "engine/core/Log.h"
#include "engine/files/TFile.h"
#include "engine/services/TEngine.h"
#include "engine/xml/TXmlNode.h"
#include "engine/xml/Zxml.h"
#include "platform/sys/Sys.h"
#include "ui/script/ScriptBinding.h"
#include "ui/script/TWindowClassLinks.h"
#include "ui/window/TWindowManager.h"

namespace {

constexpr char kFileName[] = "xsell/xsell.xml";

TXSellWindow* gCurrent = nullptr;
TXSellWindow::TLinkOpener gOpener;

void ScriptSetupXSell() {
  // The script function can outlive the window, so a call without a current window does nothing.
  if (gCurrent) gCurrent->SetupXSell();
}

void ScriptLaunchGameLink(int index) {
  if (gCurrent) gCurrent->LaunchGameLink(index);
}

// Text windows take the text; a button's label is not a slot's text.
void SetWindowText(TWindow* window, const TString& text) {
  TWindowClassLinks& links = WindowClassLinks();
  if (window && !links.IsButton(window)) links.SetLabel(window, text);
}

// The file's root element "xsell", or null (logged) when the file is
// missing, too large or damaged.
TXmlNode* LoadXSell(TXmlNode& document) {
  std::string bytes;
  if (!FileReadAll(kFileName, kFileReadBinary, &bytes, TXSellWindow::kMaxFileSize)) {
    LogMessage("Cross-sell: %s is missing or larger than %u bytes; no games shown", kFileName,
               static_cast<unsigned>(TXSellWindow::kMaxFileSize));
    return nullptr;
  }
  if (IsZxml(bytes.data(), bytes.size())) {
    // The plain size (little-endian, after the magic and the packed size)
    // is checked before anything is unpacked; a damaged stream is reported
    // by the unpacker.
    uint32_t plainSize = 0;
    // The bound on the index keeps a truncated header from being read past its end; missing bytes
    // count as 0. The bytes 00 10 00 00 give 4096.
    for (size_t i = 0; i < 4 && 8 + i < bytes.size(); ++i)
      plainSize |= static_cast<uint32_t>(static_cast<uint8_t>(bytes[8 + i])) << (8 * i);
    if (plainSize > TXSellWindow::kMaxFileSize) {
      LogMessage("Cross-sell: %s unpacks to more than %u bytes; no games shown", kFileName,
                 static_cast<unsigned>(TXSellWindow::kMaxFileSize));
      return nullptr;
    }
    std::string plain;
    if (!ZxmlUnpack(bytes.data(), bytes.size(), &plain)) return nullptr;
    // From here on both the packed and the plain file are parsed from the same buffer.
    bytes.swap(plain);
  }
  document.LoadString(bytes.data(), bytes.size());
  // The result points into the caller's document, which must outlive its use.
  TXmlNode* root = document.FindChild("xsell");
  if (!root) LogMessage("Cross-sell: %s has no xsell element; no games shown", kFileName);
  return root;
}

TString Attribute(const TXmlNode* node, const char* name) {
  TString value;
  node->GetAttribute(value, name);
  return value;
}

}  // namespace

TXSellWindow::TXSellWindow() {
  gCurrent = this;
  TWindowManager* manager = TWindowManager::Instance();
  if (TWindowScript* script = manager ? manager->GetWindowScript() : nullptr) {
    BindFree(script->GetState(), "SetupXSell", &ScriptSetupXSell);
    BindFree(script->GetState(), "LaunchGameLink", &ScriptLaunchGameLink);
  }
}

TXSellWindow::~TXSellWindow() {
  // A newer window may already have taken over; destroying the older one must not clear it.
  if (gCurrent == this) gCurrent = nullptr;
}

TWindow* TXSellWindow::Create() { return new TXSellWindow(); }

TClassId TXSellWindow::ClassId() { return reinterpret_cast<TClassId>(&TXSellWindow::Create); }

TXSellWindow* TXSellWindow::Current() { return gCurrent; }

void TXSellWindow::SetLinkOpener(TLinkOpener opener) { gOpener = std::move(opener); }

void TXSellWindow::Hide(const TString& name) {
  // Only the visible bit is cleared. A missing window is ignored, so a layout may leave pieces
  // out.
  if (TWindow* window = FindChild(name, -1)) window->SetFlags(window->GetFlags() & ~kVisible);
}

// The window's former position becomes its centre. Both are taken in the
// parent's coordinates, the ones MoveTo reads, so a cross-sell window placed
// away from the screen's corner, or a piece nested deeper, stays centred on
// where its layout put it.
void TXSellWindow::Centre(const TString& name) {
  TWindow* window = FindChild(name, -1);
  if (!window) return;
  const TRect& r = window->GetRect();
  // A window 100 wide and 40 high at (300, 200) moves to (250, 180), which puts its centre on
  // (300, 200).
  window->MoveTo(r.left - (r.right - r.left) / 2, r.top - (r.bottom - r.top) / 2);
}

// Returns the number of games taken, 0 to kMaxGames, or -1 when the file gave no root element;
// SetupXSell treats the two cases differently.
int TXSellWindow::ReadFile() {
  TXmlNode document;
  TXmlNode* root = LoadXSell(document);
  if (!root) return -1;
  int games = 0;
  TString name;
  TXmlNode* node = nullptr;
  TXmlNode* siteLink = nullptr;
  TXmlNode* centreText = nullptr;
  root->ResetChildIterator();
  while (root->NextChild(&name, &node)) {
    if (name == "sitelink" && !siteLink) siteLink = node;
    if (name == "centertext" && !centreText) centreText = node;
    // Extra games are skipped without leaving the loop, so a "sitelink" or "centertext" after them
    // is still found. Of those two elements the first one counts.
    if (name != "gameinfo" || games >= kMaxGames) continue;
    ++games;
    TString text = Attribute(node, "description");
    const TString linkText = Attribute(node, "linktext");
    // The link's id is the name of the slot's button, so a click on the text in a TText clicks
    // that button: the second game links to "xsellbutton2".
    if (!linkText.IsEmpty())
      text += TString(" <u><font color=\"003cff\"><a id='") + TString::Format("xsellbutton%d", games) + "'>" +
              linkText + "</a></font></u>";
    SetWindowText(FindChild(TString::Format("descrip%d", games), -1), text);
    mGameLinks[games - 1] = Attribute(node, "link");
  }
  if (siteLink)
    mSiteLink = Attribute(siteLink, "link");
  else
    Hide("gamesite");
  if (centreText) {
    SetWindowText(FindChild("centertext1", -1), Attribute(centreText, "text1"));
    SetWindowText(FindChild("centertext2", -1), Attribute(centreText, "text2"));
  }
  return games;
}

void TXSellWindow::SetupXSell() {
  int games = ReadFile();
  // After a failed read the stored addresses are cleared, so LaunchGameLink cannot open one from
  // an earlier read. With 0 games the loop below hides every slot.
  if (games < 0) {
    games = 0;
    for (TString& link : mGameLinks) link = TString();
    mSiteLink = TString();
  }
  // With 2 games this hides slots 3 to kMaxGames + 1. The range ends one past the last game slot,
  // so with all slots filled it still runs once.
  for (int n = games + 1; n <= kMaxGames + 1; ++n) {
    Hide(TString::Format("descrip%d", n));
    Hide(TString::Format("xsellbutton%d", n));
  }
  for (int n = 1; n <= kMaxGames; ++n) Centre(TString::Format("xsellbutton%d", n));
  for (const char* name : {"sitelogo", "orvanelogo", "gamesite"}) Centre(name);
}

void TXSellWindow::LaunchGameLink(int index) {
  // Index 0 is the site's link and 1 to kMaxGames are the games, stored one place lower in the
  // array. The index comes from a script, so it is checked before the array is read.
  if (index < 0 || index > kMaxGames) return;
  const TString& address = index == 0 ? mSiteLink : mGameLinks[index - 1];
  // An empty address is passed over silently, as a slot without a link is normal; any other
  // address that is not a web link is logged, cut to 80 characters.
  if (!sys::IsWebLink(address.CStr())) {
    if (!address.IsEmpty()) LogMessage("Cross-sell: not opening %.80s (only http and https)", address.CStr());
    return;
  }
  // An opener that has been set replaces the engine's call entirely.
  if (gOpener)
    gOpener(address);
  else if (TEngine* engine = TEngine::Instance())
    engine->OpenUrl(address);
}

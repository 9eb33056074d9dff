// A window that advertises other games. A layout script builds it with
// child windows named by convention ("descrip1".. text windows,
// "xsellbutton1".. buttons, "centertext1", "centertext2", "sitelogo",
// "orvanelogo", "gamesite"), then calls the script function SetupXSell,
// which fills them from the cross-sell file "xsell/xsell.xml" and keeps one
// address per advertised game; LaunchGameLink(n) opens an address (0 the
// site, 1 to 7 a game). Both script functions act on the newest cross-sell
// window and do nothing once it is gone. Main thread only.
#pragma once

#include <functional>

#include "ui/window/TWindow.h"

class TXSellWindow : public TWindow {
 public:
  static constexpr int kMaxGames = 7;
  // Largest cross-sell file read, packed or plain.
  static constexpr size_t kMaxFileSize = 64 * 1024;

  // Binds SetupXSell and LaunchGameLink to this window.
  TXSellWindow();
  ~TXSellWindow() override;

  static TWindow* Create();
  static TClassId ClassId();
  const char* GetClassName() const override { return "TXSellWindow"; }
  bool IsKindOf(TClassId id) const override { return id == ClassId() || TWindow::IsKindOf(id); }

  void SetupXSell();
  // Opens the site (0) or game n's address (1 to 7); only http and https.
  void LaunchGameLink(int index);

  const TString& GetGameLink(int n) const { return mGameLinks[n - 1]; }
  const TString& GetSiteLink() const { return mSiteLink; }
  // The window the script functions reach now, or null.
  static TXSellWindow* Current();

  // Where addresses go; empty restores the engine's link opener.
  using TLinkOpener = std::function<void(const TString& address)>;
  static void SetLinkOpener(TLinkOpener opener);

 private:
  // Fills the slots; the number of games, or -1 when the file is unusable.
  int ReadFile();
  void Hide(const TString& name);
  void Centre(const TString& name);

  TString mGameLinks[kMaxGames];
  TString mSiteLink;
};

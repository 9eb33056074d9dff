/*
 * Runs one texture load over several Continue calls. The first call takes a live texture or begins
 * a new load, and while the load is pending each call decodes some rows. Finish then registers the
 * texture or drops it.
 */
#include "engine/texture/TTextureLoad.h"

#include <algorithm>

#include "engine/asset/TAssetManager.h"
#include "engine/texture/TDxTextureData.h"

TTextureLoad::TTextureLoad(const TString& name, int flags) : mName(name), mFlags(flags) {}

int TTextureLoad::Continue(int pixels) {
  if (mDone) return 0;
  auto data = [this] { return static_cast<TDxTextureData*>(mTexture->GetData()); };
  if (!mStarted) {
    mStarted = true;
    mTexture = TTexture::Find(TTexture::FileKey(mName, mFlags, false));
    if (mTexture) {
      mDone = true;
      return 0;
    }
    mTexture.reset(new TTexture());
    data()->mFlags = TTexture::FileDataFlags(mFlags);
    const TDxTextureData::LoadState state = data()->BeginLoad(mName);
    if (state != TDxTextureData::LoadState::kPending) {
      // Taken before Finish, which resets mTexture on failure.
      const int spent = data()->mWidth * data()->mHeight;
      Finish(state == TDxTextureData::LoadState::kLoaded);
      return spent;
    }
  }
  // The lower bounds of 1 prevent a division by zero and keep the clamp range valid. At width 300,
  // a budget of 1000 gives 3 rows and returns 900; a budget of 100 still decodes one row and
  // returns 300.
  const int width = std::max(1, data()->PendingRowWidth());
  const int rows = std::clamp(pixels / width, 1, std::max(1, data()->PendingRowsLeft()));
  const TDxTextureData::LoadState state = data()->ContinueLoad(rows);
  if (state != TDxTextureData::LoadState::kPending) Finish(state == TDxTextureData::LoadState::kLoaded);
  return rows * width;
}

void TTextureLoad::Finish(bool loaded) {
  mDone = true;
  if (!loaded) {
    mTexture.reset();
    return;
  }
  const TString key = TTexture::FileKey(mName, mFlags, false);
  // Something may have loaded the same texture meanwhile: the live one stays.
  if (TTextureRef live = TTexture::Find(key)) {
    mTexture = live;
    return;
  }
  mTexture->mKey = key;
  if (TAssetManager* manager = TAssetManager::Get()) manager->Add(key, mTexture);
}

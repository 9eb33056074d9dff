// Lines for the host's diagnostics callback, gathered on any thread and handed
// over on the host's.
#pragma once

#include <mutex>
#include <string>
#include <vector>

namespace vctl {

class Diagnostics {
 public:
  // Any thread.
  void Add(std::string line) {
    std::lock_guard lock(mMutex);
    mLines.push_back(std::move(line));
  }
  std::vector<std::string> Take() {
    std::lock_guard lock(mMutex);
    std::vector<std::string> lines;
    lines.swap(mLines);
    return lines;
  }

 private:
  std::mutex mMutex;
  std::vector<std::string> mLines;
};

}  // namespace vctl

// pagehost: plays the web page that embeds the host control. Makes a window, loads
// the control, gives it the page's parameters, creates the control's window in the
// page and runs a steps file (or answers the game as a simple page would), printing
// what the control reports. `pagehost URL` is the program the game opens links
// with while it runs in the page: it prints the address.
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "hostcontrol/pagehost/PageSession.h"
#include "platform/sys/Sys.h"

namespace {

const char kUsage[] =
    "usage: pagehost [--control LIB.so] [--param NAME=VALUE]... [--size WxH] [--steps FILE] [--timeout MS]\n"
    "       pagehost URL\n"
    "Shows a page window with the host control in it. Without --steps it answers the game as a simple page\n"
    "would until the window is closed; closing it ends a run of steps too. Steps (one a line):\n"
    "wait-event PREFIX MS, wait-state STATE MS, call METHOD [ARG], invoke ID [ARG]..., names NAME...,\n"
    "typeinfo INDEX, sleep MS, shot FILE.png, destroy-page, release. The control is LIB.so, else\n"
    "libvantorelctl.so beside pagehost.\n";

std::atomic<bool> gStop{false};

void OnSignal(int) {
  gStop = true;
}

bool ParseSize(const std::string& text, int* width, int* height) {
  unsigned w = 0, h = 0;
  char tail = 0;
  if (sscanf(text.c_str(), "%ux%u%c", &w, &h, &tail) != 2 || w < 1 || h < 1 || w > 4096 || h > 4096)
    return false;
  *width = static_cast<int>(w);
  *height = static_cast<int>(h);
  return true;
}

// Reads the command line; 0 when it can be run, else the exit code (2 for bad usage).
int ParseOptions(int argc, char** argv, pagehost::PageOptions* options, std::string* stepsFile) {
  for (int i = 1; i < argc; ++i) {
    const std::string option = argv[i];
    if (option == "--help" || option == "-h") {
      fputs(kUsage, stdout);
      exit(0);
    }
    if (i + 1 >= argc) return 2;
    const std::string value = argv[++i];
    int ms = 0;
    if (option == "--control") {
      options->control = value;
    } else if (option == "--param" && value.find('=') != std::string::npos && value.find('=') > 0) {
      options->params[value.substr(0, value.find('='))] = value.substr(value.find('=') + 1);
    } else if (option == "--size" && ParseSize(value, &options->width, &options->height)) {
    } else if (option == "--steps") {
      *stepsFile = value;
    } else if (option == "--timeout" && pagehost::ParseMs(value, &ms)) {
      options->timeoutMs = ms;
    } else {
      return 2;
    }
  }
  return 0;
}

bool ReadSteps(const std::string& path, std::vector<pagehost::Step>* steps) {
  std::ifstream in(path);
  if (!in) {
    fprintf(stderr, "pagehost: cannot read %s\n", path.c_str());
    return false;
  }
  std::stringstream text;
  text << in.rdbuf();
  std::string error;
  if (!pagehost::ParseSteps(text.str(), steps, &error)) {
    fprintf(stderr, "pagehost: %s: %s\n", path.c_str(), error.c_str());
    return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  setvbuf(stdout, nullptr, _IOLBF, 0);
  if (argc == 2 && strncmp(argv[1], "--", 2) != 0 && strcmp(argv[1], "-h") != 0) {
    printf("open %s\n", argv[1]);
    return 0;
  }
  pagehost::PageOptions options;
  options.control = sys::ProgramFolder() + "libvantorelctl.so";
  std::string stepsFile;
  if (ParseOptions(argc, argv, &options, &stepsFile) != 0) {
    fputs(kUsage, stderr);
    return 2;
  }
  std::vector<pagehost::Step> steps;
  if (!stepsFile.empty() && !ReadSteps(stepsFile, &steps)) return 1;
  struct sigaction action {};
  action.sa_handler = OnSignal;
  sigaction(SIGTERM, &action, nullptr);
  sigaction(SIGINT, &action, nullptr);

  pagehost::PageSession session(&gStop);
  std::string error;
  if (!session.Open(options, &error)) {
    fprintf(stderr, "pagehost: %s\n", error.c_str());
    return 1;
  }
  const bool ok = stepsFile.empty() ? session.Play() : session.Run(steps);
  session.Finish();
  return ok ? 0 : 1;
}

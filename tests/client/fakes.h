// Fakes of the client's seams: a process list, a file system and the browse dialog.
#pragma once

#include <map>
#include <vector>

#include "client/fake_window_services.h"
#include "client/program.h"

namespace tarnwick {

struct FakeProcess {
  std::uint32_t processId;
  Text exeName;
  Text imagePath;
};

class FakeProcessTable : public ProcessTable {
 public:
  std::vector<FakeProcess> processes;

  bool ProcessExists(std::string_view exeName, bool caseSensitive = false) override {
    return FindProcessId(exeName, caseSensitive) != 0;
  }
  std::uint32_t FindProcessId(std::string_view exeName, bool caseSensitive = false) override {
    for (const FakeProcess& process : processes)
      if (ExeNameMatches(process.exeName, exeName, caseSensitive)) return process.processId;
    return 0;
  }
  Text GetProcessImagePath(std::uint32_t processId) override {
    for (const FakeProcess& process : processes)
      if (process.processId == processId) return process.imagePath;
    return {};
  }
  Text GetSystemDirectoryPath() override { return "C:\\windows\\system32\\"; }
};

class FakeFileReader : public FileReader {
 public:
  std::map<Text, Text> files;
  std::vector<Text> reads;

  Text ReadFileText(const Text& path) override {
    reads.push_back(path);
    const auto found = files.find(path);
    return found == files.end() ? Text() : found->second;
  }
};

class FakeFolderBrowser : public FolderBrowser {
 public:
  Text answer;
  std::vector<BrowseRequest> requests;

  Text BrowseForPath(const BrowseRequest& request) override {
    requests.push_back(request);
    return answer;
  }
};

// A Program over the fakes whose profile fetch records the credentials it was given.
struct FakeProgram {
  FakeWindowServices services;
  FakeProcessTable processes;
  FakeFileReader files;
  FakeFolderBrowser browser;
  ClientState state;
  static inline std::vector<ClientCredentials> fetched;
  Program program{
      services, processes,
      files,    browser,
      state,    [](Program&, ClientCredentials credentials) { fetched.push_back(credentials); }};

  FakeProgram() { fetched.clear(); }
  void RunThreads() {
    for (auto& routine : services.threads) routine();
    services.threads.clear();
  }
};

}  // namespace tarnwick

// Runs qzhost --json on a script and checks that every line on its standard output is a JSON
// object with a string "type", that each command ended with a done object, and that the
// session ended with a release.
//
// usage: host_json_check QZHOST SCRIPT ADDIN WORKDIR
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string>

#include <nlohmann/json.hpp>

#include "ChildProcess.h"
#include "Env.h"

int main(int argc, char** argv) {
  if (argc != 5) {
    std::cerr << "usage: host_json_check QZHOST SCRIPT ADDIN WORKDIR\n";
    return 2;
  }
  const std::string workdir = argv[4];
  // Everything under WORKDIR is deleted, so it must be a disposable directory; this also keeps a
  // hive.db from an earlier run out of the new session.
  std::filesystem::remove_all(workdir);
  std::filesystem::create_directories(workdir);
  // Both variables must be set before the child is started, because the add-in reads them from the
  // environment it inherits.
  testsupport::SetEnv("QZ_TEST_ADDIN", "splash");
  testsupport::SetEnv("QZ_TEST_ADDIN_FILE", argv[2]);
  const std::string hive = (std::filesystem::path(workdir) / "hive.db").string();
  std::string output;
  // Stays -1 when the child gives no exit status in time, and the final test on exitCode then
  // counts the run as failed.
  int exitCode = -1;
  try {
    testsupport::ChildProcess host(argv[1], {"--json", "--registry", hive, "--expert", argv[3],
                                             "--script", argv[2], "-ideswitch"});
    host.CloseInput();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    // Each read waits at most 200 ms so that the 120-second deadline is looked at again even while
    // the child is silent. Passing the deadline only ends the loop; the wait below still follows.
    while (std::chrono::steady_clock::now() < deadline &&
           host.Read(output, std::chrono::milliseconds(200)) !=
               testsupport::ChildProcess::ReadResult::kEnd) {
    }
    exitCode = host.Wait(std::chrono::seconds(10)).value_or(-1);
  } catch (const std::exception& e) {
    std::cerr << e.what() << '\n';
    return 1;
  }
  int lines = 0, bad = 0, done = 0, releases = 0;
  for (std::size_t end; (end = output.find('\n')) != std::string::npos;) {
    std::string line = output.substr(0, end);
    output.erase(0, end + 1);
    ++lines;
    // The false turns parse exceptions off: malformed text gives a discarded value, which is not
    // an object and so is counted as bad below instead of ending the program.
    const nlohmann::json value = nlohmann::json::parse(line, nullptr, false);
    if (!value.is_object() || !value.contains("type") || !value["type"].is_string()) {
      std::cerr << "not a JSON object with a type: " << line << '\n';
      ++bad;
    } else {
      const std::string type = value["type"];
      if (type == "done") ++done;
      if (type == "release") ++releases;
      if (type == "error") {
        std::cerr << "unexpected error: " << line << '\n';
        ++bad;
      }
    }
  }
  std::cout << lines << " lines, " << done << " commands done, exit status " << exitCode << '\n';
  // At least eight done objects and exactly one release are required, so a session that stops
  // early fails even if every line it wrote was well formed. A script with fewer than eight
  // commands cannot pass.
  if (bad != 0 || exitCode != 0 || done < 8 || releases != 1) {
    std::cout << "0 passed, 1 failed\n";
    return 1;
  }
  std::cout << "1 passed, 0 failed\n";
  return 0;
}

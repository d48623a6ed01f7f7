// Runs qzhost --json on a script and checks that every line on its standard output is a JSON
// object with a string "type", that each command ended with a done object, and that the
// session ended with a release.
//
// usage: host_json_check QZHOST SCRIPT ADDIN WORKDIR
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string>

#include <nlohmann/json.hpp>

int main(int argc, char** argv) {
  if (argc != 5) {
    std::cerr << "usage: host_json_check QZHOST SCRIPT ADDIN WORKDIR\n";
    return 2;
  }
  const std::string workdir = argv[4];
  std::filesystem::remove_all(workdir);
  std::filesystem::create_directories(workdir);
  setenv("QZ_TEST_ADDIN", "splash", 1);
  setenv("QZ_TEST_ADDIN_FILE", argv[2], 1);
  const std::string command = std::string("'") + argv[1] + "' --json --registry '" + workdir +
                              "/hive.db' --expert '" + argv[3] + "' --script '" + argv[2] +
                              "' -ideswitch";
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) {
    std::cerr << "cannot run " << command << '\n';
    return 1;
  }
  int lines = 0, bad = 0, done = 0, releases = 0;
  std::string line;
  char buffer[4096];
  while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) {
    line += buffer;
    if (line.empty() || line.back() != '\n') continue;
    line.pop_back();
    ++lines;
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
    line.clear();
  }
  const int status = pclose(pipe);
  const int exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  std::cout << lines << " lines, " << done << " commands done, exit status " << exitCode << '\n';
  if (bad != 0 || exitCode != 0 || done < 8 || releases != 1) {
    std::cout << "0 passed, 1 failed\n";
    return 1;
  }
  std::cout << "1 passed, 0 failed\n";
  return 0;
}

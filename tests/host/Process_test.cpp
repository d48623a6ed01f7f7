// The built qzhost as a program: the one-shot reg command, exit statuses, options.
#include "ChildProcess.h"
#include "HostTestSupport.h"
#include "QuoteWord.h"
#include "ReadFile.h"

namespace qzhost {
namespace {

using testing::JsonLines;
using testing::OfType;
using testing::TempDir;
using testsupport::Quote;
using testsupport::ReadFile;

// Runs the built qzhost as a child process and judges it from outside, by exit status, standard
// output and standard error. Qzhost starts it and fills a Result; the fixture adds a temporary
// folder for the hive and scripts, and builds the arguments for sessions and for one-shot reg
// commands. Successive runs in one test share the hive file, which is how a later reg command sees
// what an earlier one stored. The statuses follow one scheme: 0 for success, 1 when a command or
// the output failed, 2 when the command line could not be used. The last test covers the process
// runner itself.
struct Result {
  int status = -1;
  std::string out;
  std::string err;
};

// Runs qzhost with args and the given standard input; no add-in unless args name one.
Result Qzhost(const TempDir& dir, const std::vector<std::string>& args,
              const std::string& input = "") {
  // Standard error gets a file of its own, so the tests can tell which of the two streams a
  // message went to.
  const testsupport::ProcessResult run =
      testsupport::RunProcess(QZ_QZHOST_PATH, args, input, (dir.path() / "stderr.txt").string());
  return Result{run.status, run.out, run.err};
}

class ProcessTest : public ::testing::Test {
 protected:
  // Arguments for a session on the test's own hive. Naming an expert keeps the default one from
  // being loaded; the one named here is refused by the host, which leaves a session without
  // add-ins.
  std::vector<std::string> Base() const {
    return {"--registry", (dir.path() / "hive.db").string(), "--expert", QZ_TEST_NOENTRY_PATH};
  }
  // The options have to come before the word reg, because everything after it belongs to the
  // command. No expert is named, as a one-shot command starts no IDE.
  Result Reg(std::vector<std::string> words, bool json = true) {
    std::vector<std::string> args = {"--registry", (dir.path() / "hive.db").string()};
    if (json) args.push_back("--json");
    args.push_back("reg");
    args.insert(args.end(), words.begin(), words.end());
    return Qzhost(dir, args);
  }
  TempDir dir;
};

TEST_F(ProcessTest, OneShotRegistryCommandsWithoutStartingTheIde) {
  const std::string key = "Software\\Marhaven\\QZ Expert\\Delphi 4";
  Result set = Reg({"set", key, "Directory1", "/tmp/src"});
  EXPECT_EQ(set.status, 0) << set.err;
  const std::vector<Json> lines = JsonLines(set.out);
  // ASSERT and not EXPECT, since the lines below index into the vector.
  ASSERT_EQ(lines.size(), 2u) << "the result and done, no start-up events";
  EXPECT_EQ(lines[0]["type"], "reg-set");
  EXPECT_EQ(lines[1], Json::parse(R"({"type":"done","command":"reg","ok":true})"));

  EXPECT_EQ(Reg({"set", key, "Caption1", "Src"}).status, 0);
  Result list = Reg({"list", key});
  EXPECT_EQ(list.status, 0);
  const Json values = JsonLines(list.out).at(0)["values"];
  ASSERT_EQ(values.size(), 2u);
  // Directory1 was stored first and is listed first, although Caption1 would precede it
  // alphabetically.
  EXPECT_EQ(values[0]["name"], "Directory1") << "in the registry's order";
  EXPECT_EQ(values[1]["data"], "Src");

  // The name is looked up without regard to case, and the answer shows the spelling under which it
  // was stored.
  Result text = Reg({"get", key, "caption1"}, false);
  EXPECT_EQ(text.status, 0);
  EXPECT_EQ(text.out, "Caption1 (REG_SZ) = Src\n");

  Result missing = Reg({"get", key, "Caption9"}, false);
  EXPECT_EQ(missing.status, 1);
  // In text mode an error leaves standard output empty, so a caller that captures the output never
  // takes the message for data.
  EXPECT_EQ(missing.out, "");
  EXPECT_EQ(missing.err, "qzhost: reg: no value 'Caption9' in key " + key + "\n");

  // Reg adds --json by default, so this error arrives as an object on standard output. Its status
  // is the same 1 as for a missing value.
  Result usage = Reg({"get", key});
  EXPECT_EQ(usage.status, 1);
  EXPECT_EQ(JsonLines(usage.out).at(0)["message"], "reg: usage: reg get KEY NAME");
}

TEST_F(ProcessTest, ExitStatusOfScriptsAndOptions) {
  const std::string good = dir.File("good.qzs", "menu &File\nrelease\n");
  const std::string bad = dir.File("bad.qzs", "menu &Nope\nmenu &File\n");
  std::vector<std::string> args = Base();
  args.insert(args.end(), {"--script", good});
  EXPECT_EQ(Qzhost(dir, args).status, 0) << "a refused add-in does not fail the session";
  // The script's path is the last argument, so replacing it reuses the rest of the command line.
  args.back() = bad;
  const Result failed = Qzhost(dir, args);
  EXPECT_EQ(failed.status, 1);
  // The item &Open... can come only from the second command, so the failed first one did not stop
  // the script. The failure is remembered and decides the exit status.
  EXPECT_NE(failed.out.find("&Open..."), std::string::npos) << "the script went on";

  std::vector<std::string> piped = Base();
  piped.push_back("--json");
  // Without --script the commands are read from standard input.
  const Result fromStdin = Qzhost(dir, piped, "menu &Edit\nquit\nmenu &File\n");
  EXPECT_EQ(fromStdin.status, 0);
  std::vector<std::string> done;
  for (const Json& d : OfType(JsonLines(fromStdin.out), "done")) done.push_back(d["command"]);
  EXPECT_EQ(done, (std::vector<std::string>{"menu", "quit"})) << "nothing after quit";
  // The input holds no release command: leaving the session releases once by itself.
  EXPECT_EQ(OfType(JsonLines(fromStdin.out), "release").size(), 1u);

  const Result unknown = Qzhost(dir, {"--frobnicate"});
  EXPECT_EQ(unknown.status, 2);
  EXPECT_EQ(unknown.err, "qzhost: unknown option --frobnicate (try --help)\n");
  // A script that cannot be opened counts as an unusable command line, hence 2, while a script
  // whose commands fail gives 1.
  const Result noScript = Qzhost(dir, {"--script", (dir.path() / "none.qzs").string()});
  EXPECT_EQ(noScript.status, 2);
  EXPECT_EQ(Qzhost(dir, {"--version"}).out, "qzhost 1.2.0\n");
  EXPECT_EQ(Qzhost(dir, {"--help"}).status, 0);
}

TEST_F(ProcessTest, ArgumentsAreTakenAsUsersMeanThem) {
  const std::string hive = (dir.path() / "hive.db").string();
  const Result help = Qzhost(dir, {"--registry", hive, "-h"});
  EXPECT_EQ(help.status, 0);
  EXPECT_TRUE(help.out.starts_with("usage: qzhost")) << help.out;
  EXPECT_FALSE(std::filesystem::exists(hive)) << "-h starts no session";

  // No file edit.qzs is expected in the current directory, so the message ends with the general
  // hint and not with --script.
  const Result bare = Qzhost(dir, {"--registry", hive, "edit.qzs"});
  EXPECT_EQ(bare.status, 2);
  EXPECT_EQ(bare.err,
            "qzhost: 'edit.qzs' is neither an option nor an IDE switch (switches begin with - or "
            "/) (try --help)\n");

  const std::string first = dir.File("first.qzs", "menu &Nope\n");
  const std::string second = dir.File("second.qzs", "menu &Edit\nmenu &Gone\n");
  std::vector<std::string> both = Base();
  both.insert(both.end(), {"--script", first, "--script", second});
  const Result scripts = Qzhost(dir, both);
  EXPECT_EQ(scripts.status, 1);
  EXPECT_NE(scripts.out.find("&Undo"), std::string::npos) << "the second script ran too";
  EXPECT_NE(scripts.err.find("qzhost: " + first +
                             " line 1: menu: no item '&Nope' in the menu bar; "
                             "its items: &File, &Edit, &Search, &View, &Project, &Run, &Component, "
                             "&Database, &Tools, &Help\n" +
                             "qzhost: " + second +
                             " line 2: menu: no item '&Gone' in the menu bar; "
                             "its items: &File, &Edit, &Search, &View, &Project, &Run, &Component, "
                             "&Database, &Tools, &Help\n"),
            std::string::npos)
      << scripts.err;

  // The word reg alone is a command-line error with status 2; reg get with too few words reaches
  // the command and ends with 1.
  EXPECT_EQ(Qzhost(dir, {"--registry", hive, "reg"}).status, 2);
  // Two missing levels, so that the check below can tell whether even the upper one was created.
  const std::filesystem::path nowhere = dir.path() / "no" / "such";
  const Result read =
      Qzhost(dir, {"--registry", (nowhere / "h.db").string(), "reg", "list", "Software"});
  EXPECT_EQ(read.status, 1);
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "no")) << "a read creates no folder";
  EXPECT_EQ(read.err, "qzhost: reg: cannot read the hive " + (nowhere / "h.db").string() +
                          ": the folder " + nowhere.string() + " does not exist\n");
}

#ifndef _WIN32
TEST_F(ProcessTest, OutputThatCannotBeWrittenFailsTheRun) {
  // The backslashes are halved twice, by C++ and then by the shell, which leaves the key
  // Software\Q. One case runs a session and the other a one-shot command, so both ways out of the
  // program are covered.
  for (const std::string& words : {std::string("--script ") + Quote(dir.File("s.qzs", "menu\n")),
                                   std::string("reg set Software\\\\Q v 1")}) {
    // A shell is needed for the redirection: every write to /dev/full fails as on a full disk,
    // while standard error is still captured.
    const testsupport::ProcessResult run = testsupport::RunProcess(
        "/bin/sh",
        {"-c", Quote(QZ_QZHOST_PATH) + " --registry " + Quote((dir.path() / "h.db").string()) +
                   " --expert " + Quote(QZ_TEST_NOENTRY_PATH) + " " + words + " >/dev/full"},
        "", (dir.path() / "stderr.txt").string());
    EXPECT_EQ(run.status, 1) << words;
    EXPECT_NE(run.err.find("qzhost: cannot write the output"), std::string::npos) << run.err;
  }
}
#endif

TEST_F(ProcessTest, WithJsonTheErrorsOfTheCommandLineAreErrorObjectsToo) {
  // A program reading JSON lines sees why nothing ran, and standard error stays empty.
  const std::string none = (dir.path() / "none.qzs").string();
  const std::string hive = (dir.path() / "hive.db").string();
  // The position of --json does not matter as long as it stands before reg: the third case has it
  // after the faulty option and still gets an object.
  const struct {
    std::vector<std::string> args;
    std::string message;
  } cases[] = {
      {{"--json", "--script", none}, "cannot open the script " + none},
      {{"--json", "--frobnicate"}, "unknown option --frobnicate (try --help)"},
      {{"--frobnicate", "--json"}, "unknown option --frobnicate (try --help)"},
      {{"--json", "--registry-wait", "x"},
       "--registry-wait needs a number of milliseconds from 0 to 3600000, not 'x'"},
      {{"--json", "--registry", hive, "--without", "NoSuchItem", "reg", "set", "Software\\W", "N",
        "v"},
       "--without: the standard menus have no item named NoSuchItem"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    const Result run = Qzhost(dir, c.args);
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.err, "");
    const std::vector<Json> lines = JsonLines(run.out);
    ASSERT_EQ(lines.size(), 1u) << run.out;
    EXPECT_EQ(lines[0], (Json{{"type", "error"}, {"message", c.message}}));
  }
  // The hive file would exist if the reg set had been carried out, or even begun, before --without
  // was checked.
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "hive.db")) << "the refused reg set ran";
  // Without --json, and after the word reg (a value of the one-shot command), they stay text.
  EXPECT_EQ(Qzhost(dir, {"--frobnicate", "reg", "set", "K", "V", "--json"}).err,
            "qzhost: unknown option --frobnicate (try --help)\n");
}

#ifndef _WIN32
// The test support's runner returns when its program ends, also while a process that the
// program started in the background still holds the output pipe open (as the system's own
// background processes do under Wine): it waits for the program, not for the end of the output.
TEST(RunProcessTest, ReturnsWhenTheProgramEndsThoughABackgroundChildHoldsItsOutput) {
  const TempDir dir;
  const auto start = std::chrono::steady_clock::now();
  // The shell prints the process id of its background sleep and ends at once. The times are set
  // apart on purpose of the check: the sleep holds the pipe for 60 seconds and the runner's limit
  // is 40, so a runner that waited for the pipe could not come in under 20.
  const testsupport::ProcessResult run =
      testsupport::RunProcess("/bin/sh", {"-c", "sleep 60 & echo $!"}, "",
                              (dir.path() / "stderr.txt").string(), std::chrono::seconds(40));
  const auto took = std::chrono::steady_clock::now() - start;
  EXPECT_EQ(run.status, 0);
  ASSERT_FALSE(run.out.empty());
  // Ends the sleep, which would otherwise outlive the test. The conversion stops at the line end
  // after the number, and the check above keeps it from throwing on empty text.
  kill(static_cast<pid_t>(std::stol(run.out)), SIGKILL);
  EXPECT_LT(took, std::chrono::seconds(20)) << "waited for the background child's end of output";
}
#endif

}  // namespace
}  // namespace qzhost

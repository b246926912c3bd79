// The host with the user's files and signals: files named twice, print jobs in shared folders,
// signals while the program compiles, and the temporary files of every ending.
#include <signal.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "java_run.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using java_run::HostRun;
using java_run::Workspace;

// Two options that name one file would have the run destroy it: the host refuses before it starts
// anything, and the file stays as it was.
TEST(HostFiles, TwoOptionsNamingOneFileAreRefusedAndTheFileIsKept) {
  Workspace& workspace = Workspace::Get();
  const std::string classes = workspace.Classes().string();
  fs::path folder = workspace / "named-twice";
  fs::create_directories(folder);
  const std::string contents = "3 4\n";
  fs::path input = folder / "in.txt";
  fs::create_symlink("in.txt", folder / "link.txt");
  const std::vector<std::vector<std::string>> cases = {
      {"--input", input.string(), "--log", input.string()},
      {"--input", input.string(), "--output-and-console", (folder / "." / "in.txt").string()},
      {"--echo-input", input.string(), "--output", (folder / "link.txt").string()},
      {"--output", (folder / "new.txt").string(), "--log", (folder / "sub" / ".." / "new.txt").string()},
      {"--input", (folder / "Sum-print.txt").string(), "--print", "--print-dir", folder.string()},
  };
  fs::create_directories(folder / "sub");
  for (const auto& options : cases) {
    SCOPED_TRACE(options[0] + " " + options[1] + " " + options[2]);
    std::ofstream(input, std::ios::binary) << contents;
    std::ofstream(folder / "Sum-print.txt", std::ios::binary) << contents;
    std::vector<std::string> arguments = {"run", "--classpath", classes};
    arguments.insert(arguments.end(), options.begin(), options.end());
    arguments.push_back("Sum");
    HostRun run = java_run::RunHost(arguments);
    ASSERT_FALSE(run.process.timedOut);
    EXPECT_EQ(run.process.exitCode, 2) << run.process.err;
    EXPECT_NE(run.process.err.find("name the same file"), std::string::npos) << run.process.err;
    EXPECT_FALSE(run.Traced("event: VorelNotifyJavaProgramFinished")) << "the runner was started";
    EXPECT_EQ(java_run::ReadWholeFile(input), contents);
    EXPECT_EQ(java_run::ReadWholeFile(folder / "Sum-print.txt"), contents);
    EXPECT_FALSE(fs::exists(folder / "new.txt"));
  }
}

// A link planted where the print job goes (say by another user of a shared folder) is neither
// followed nor replaced: the file it points to keeps its contents and the job goes beside it.
TEST(HostFiles, APrintJobNeverWritesThroughALinkPlantedWhereItGoes) {
  Workspace& workspace = Workspace::Get();
  fs::path shared = workspace / "shared-print-folder";
  fs::create_directories(shared);
  fs::path victim = workspace.WriteFile("victims-profile", "export PATH=/usr/bin\n");
  fs::create_symlink(victim, shared / "Hello-print.txt");
  HostRun run = java_run::RunHost(
      {"run", "--classpath", workspace.Classes().string(), "--print", "--print-dir", shared.string(), "Hello"});

  ASSERT_FALSE(run.process.timedOut);
  EXPECT_EQ(run.process.exitCode, 0) << run.process.err;
  EXPECT_EQ(java_run::ReadWholeFile(victim), "export PATH=/usr/bin\n");
  EXPECT_TRUE(fs::is_symlink(shared / "Hello-print.txt"));
  EXPECT_EQ(java_run::ReadWholeFile(shared / "Hello-print-2.txt"), "Hello, world!\n");
  EXPECT_NE(run.process.err.find("Hello-print.txt is a symbolic link: not replaced"), std::string::npos)
      << run.process.err;
}

std::vector<int> ChildrenOf(int pid) {
  std::vector<int> children;
  std::ifstream list("/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid) + "/children");
  for (int child; list >> child;) children.push_back(child);
  return children;
}

std::string CommandName(int pid) {
  std::ifstream comm("/proc/" + std::to_string(pid) + "/comm");
  std::string name;
  std::getline(comm, name);
  return name;
}

bool Alive(int pid) { return fs::exists("/proc/" + std::to_string(pid)); }

std::vector<fs::path> Entries(const fs::path& folder) {
  std::vector<fs::path> entries;
  std::error_code ignored;
  for (const auto& entry : fs::recursive_directory_iterator(folder, ignored)) entries.push_back(entry.path());
  return entries;
}

// A host compiling a program of its own, with a cache and a temporary folder of its own (its named
// events live elsewhere, in the runtime folder).
class Compiling {
 public:
  explicit Compiling(const std::string& name)
      : cache_(Workspace::Get() / (name + "-cache")), temporary_(Workspace::Get() / (name + "-tmp")) {
    fs::create_directories(temporary_);
    testing_support::ProcessOptions options;
    options.environment = {{"DISPLAY", ""},
                           {"JAVA_HOME", java_run::JdkHome()},
                           {"XDG_CACHE_HOME", cache_.string()},
                           {"XDG_RUNTIME_DIR", Workspace::Get().Directory().string()},
                           {"TMPDIR", temporary_.string()}};
    options.workingDirectory = Workspace::Get().Directory().string();
    fs::path source = Workspace::Get().WriteFile(
        name + ".java", "public class " + name + " { public static void main(String[] a) { System.out.println(\"" +
                            name + " ran\"); } }\n");
    host_ = std::make_unique<testing_support::RunningProcess>(
        std::vector<std::string>{testing_support::BinaryDirectory() + "/vorel", "run", "--output",
                                 (Workspace::Get() / (name + ".out")).string(), source.string()},
        options);
  }

  // The compiler the host started, once it runs.
  int Compiler() const {
    int compiler = 0;
    testing_support::WaitFor(
        [&] {
          for (int child : ChildrenOf(host_->Pid()))
            if (CommandName(child) == "javac") compiler = child;
          return compiler != 0;
        },
        30s);
    return compiler;
  }

  testing_support::RunningProcess& Host() { return *host_; }
  // Whatever is left of the run's classes in the cache's work area or in the temporary folder.
  std::vector<fs::path> Leftovers() const {
    std::vector<fs::path> left = Entries(temporary_);
    for (const auto& entry : Entries(cache_))
      if (entry.filename().string().rfind(".work-", 0) == 0) left.push_back(entry);
    return left;
  }

 private:
  fs::path cache_, temporary_;
  std::unique_ptr<testing_support::RunningProcess> host_;
};

// The host's signals are its own from its first moment: a pause has nothing to pause while the
// program compiles and is let pass; an end stops the compiler and leaves nothing behind.
TEST(HostSignals, WhileCompilingAPauseIsLetPassAndAnEndStopsTheCompiler) {
  Compiling paused("PausedWhileCompiling");
  int compiler = paused.Compiler();
  ASSERT_NE(compiler, 0) << "javac never started";
  paused.Host().Signal(SIGUSR1);
  auto result = paused.Host().Finish(90s);
  EXPECT_EQ(result.exitCode, 0) << result.err;
  EXPECT_EQ(java_run::ReadWholeFile(Workspace::Get() / "PausedWhileCompiling.out"), "PausedWhileCompiling ran\n");

  Compiling ended("EndedWhileCompiling");
  compiler = ended.Compiler();
  ASSERT_NE(compiler, 0) << "javac never started";
  ended.Host().Signal(SIGTERM);
  result = ended.Host().Finish(30s);
  EXPECT_FALSE(result.timedOut);
  EXPECT_EQ(result.exitCode, 3) << result.err;
  EXPECT_FALSE(Alive(compiler)) << "javac was left running";
  EXPECT_EQ(ended.Leftovers(), std::vector<fs::path>{});
  EXPECT_FALSE(fs::exists(Workspace::Get() / "EndedWhileCompiling.out"));
}

// A source the host cannot read ends the run with a message and leaves no folder behind.
TEST(HostSignals, ASourceThatCannotBeReadLeavesNothingBehind) {
  Workspace& workspace = Workspace::Get();
  fs::path temporary = workspace / "unreadable-tmp";
  fs::path cache = workspace / "unreadable-cache";
  fs::create_directories(temporary);
  fs::create_directories(workspace / "Folder.java");
  for (const std::string source : {"Missing.java", "Folder.java"}) {
    HostRun run = java_run::RunHost({"run", source}, {{"TMPDIR", temporary.string()},
                                                      {"XDG_RUNTIME_DIR", workspace.Directory().string()},
                                                      {"XDG_CACHE_HOME", cache.string()}});
    ASSERT_FALSE(run.process.timedOut);
    EXPECT_EQ(run.process.exitCode, 2) << run.process.err;
    EXPECT_NE(run.process.err.find("vorel: " + (workspace / source).string()), std::string::npos) << run.process.err;
    EXPECT_EQ(Entries(temporary), std::vector<fs::path>{});
    for (const auto& entry : Entries(cache)) EXPECT_NE(entry.filename().string().rfind(".work-", 0), 0u) << entry;
  }
}

// Runs of one program that start together all compile it, and share the cache: each runs its
// classes, one entry is kept, and nothing of the others' work is left behind.
TEST(HostClassCache, RunsStartingTogetherShareOneEntry) {
  Workspace& workspace = Workspace::Get();
  const fs::path cache = workspace / "together-cache";
  const fs::path temporary = workspace / "together-tmp";
  fs::create_directories(temporary);
  fs::path source = workspace.WriteFile(
      "Together.java", "public class Together { public static void main(String[] a) { System.out.println(\"ran \" + "
                       "a[0]); } }\n");
  testing_support::ProcessOptions options;
  options.environment = {{"DISPLAY", ""},
                         {"JAVA_HOME", java_run::JdkHome()},
                         {"XDG_CACHE_HOME", cache.string()},
                         {"XDG_RUNTIME_DIR", workspace.Directory().string()},
                         {"TMPDIR", temporary.string()}};
  options.workingDirectory = workspace.Directory().string();
  const int runs = 3;
  std::vector<std::unique_ptr<testing_support::RunningProcess>> hosts;
  for (int run = 1; run <= runs; ++run) {
    fs::path output = workspace / ("together-" + std::to_string(run) + ".out");
    hosts.push_back(std::make_unique<testing_support::RunningProcess>(
        std::vector<std::string>{testing_support::BinaryDirectory() + "/vorel", "run", "--output", output.string(),
                                 source.string(), std::to_string(run)},
        options));
  }
  for (int run = 1; run <= runs; ++run) {
    auto result = hosts[run - 1]->Finish(120s);
    EXPECT_FALSE(result.timedOut);
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(java_run::ReadWholeFile(workspace / ("together-" + std::to_string(run) + ".out")),
              "ran " + std::to_string(run) + "\n");
  }
  std::vector<fs::path> entries;
  for (const auto& entry : fs::directory_iterator(cache / "vorel" / "classes")) entries.push_back(entry.path());
  ASSERT_EQ(entries.size(), 1u) << "entries: " << ::testing::PrintToString(entries);
  EXPECT_TRUE(fs::exists(entries[0] / "Together.class"));
  EXPECT_EQ(Entries(temporary), std::vector<fs::path>{});
}

}  // namespace

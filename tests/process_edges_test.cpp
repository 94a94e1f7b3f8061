// Whole runs of the obrantis executable as a child process, for the faults
// that only a real process has: a pipe whose reader has gone, standard
// streams that are closed when the run starts, and a named pipe given as the
// file, whose writer comes later. Every run starts with a work file and a
// model script from an earlier run in its folder; a run that stops before the
// cohort tables must leave both byte-identical, and the work file must never
// receive a console line.

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <string>
#include <thread>
#include <vector>

#include "tests/scratch.h"

namespace obrantis {
namespace {

using testing::read_file;
using testing::ScratchDir;
using testing::write_file;

constexpr const char* kOldWork = "old work file\n";
constexpr const char* kOldScript = "old model script\n";
constexpr const char* kValid = "TITLE edges\nFORMAT (3I1,I3)\nPERIODS=3\n110  5\n101 -2\n011  3\n";
constexpr const char* kUndecodable = "TITLE edges\nFORMAT (3I1,I3)\nPERIODS=3\n110  5\n1a1 -2\n";
constexpr const char* kBadHeader = "PERIODS=x\n";

/// How a standard stream of the child is set up.
enum class Stream {
  file,    ///< standard input from the input, output into a file that the test reads
  closed,  ///< closed when the child starts
  broken,  ///< output into a pipe that nobody reads
};

struct Child {
  int status = -1;  // exit status, or 128 + signal
  std::string err;
};

/// Runs the converter in `dir` with `input`, its three standard streams set up as given.
/// `argument`, when not null, is the one argument the converter is given.
Child run_child(const ScratchDir& dir, const std::string& input, Stream in, Stream out, Stream err,
                const char* argument = nullptr) {
  write_file(dir / "input", input);
  int broken[2] = {-1, -1};
  // The read end is closed before the child exists: no reader is ever there.
  if (out == Stream::broken) {
    EXPECT_EQ(::pipe(broken), 0);
    ::close(broken[0]);
  }
  const pid_t pid = ::fork();
  if (pid == 0) {
    // The child starts as a shell would start it: SIGPIPE ends it unless it says otherwise.
    std::signal(SIGPIPE, SIG_DFL);
    if (::chdir(dir.path().c_str()) != 0) ::_exit(120);
    const int input_fd = ::open("input", O_RDONLY);
    const int out_fd = ::open("stdout", O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int err_fd = ::open("stderr", O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ::dup2(input_fd, 0);
    ::dup2(out == Stream::broken ? broken[1] : out_fd, 1);
    ::dup2(err_fd, 2);
    if (in == Stream::closed) ::close(0);
    if (out == Stream::closed) ::close(1);
    if (err == Stream::closed) ::close(2);
    for (int fd : {input_fd, out_fd, err_fd, broken[1]}) {
      if (fd > 2) ::close(fd);
    }
    ::execl(OBRANTIS_BINARY, "obrantis", argument, static_cast<char*>(nullptr));
    ::_exit(121);
  }
  if (broken[1] != -1) ::close(broken[1]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  Child child;
  child.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  child.err = read_file(dir / "stderr").value_or("");
  return child;
}

TEST(FaultTable, ProcessEdges) {
  const struct {
    const char* name;
    const char* input;
    Stream in, out, err;
    int status;
    const char* diagnostic;  // "" when standard error is closed
    bool replaced;           // both files hold this run's tables and script
    const char* argument = nullptr;
  } rows[] = {
      {"standard output to a pipe whose reader has gone", kValid, Stream::file, Stream::broken, Stream::file, 2,
       "obrantis: cannot write standard output: Broken pipe\n", false},
      {"format error to a pipe whose reader has gone", kUndecodable, Stream::file, Stream::broken, Stream::file, 2,
       "cannot write standard output: Broken pipe\n", false},
      {"standard output closed", kValid, Stream::file, Stream::closed, Stream::file, 2,
       "obrantis: cannot write standard output: Bad file descriptor\n", false},
      {"standard output closed, format error", kUndecodable, Stream::file, Stream::closed, Stream::file, 2,
       "cannot write standard output: Bad file descriptor\n", false},
      {"standard input closed", kValid, Stream::closed, Stream::file, Stream::file, 2,
       "obrantis: cannot read standard input: Bad file descriptor\n", false},
      {"standard error closed, runtime failure", kBadHeader, Stream::file, Stream::file, Stream::closed, 2, "", false},
      {"standard error closed, format error", kUndecodable, Stream::file, Stream::file, Stream::closed, 1, "", false},
      {"standard error closed, complete run", kValid, Stream::file, Stream::file, Stream::closed, 0, "", true},
      {"all three closed", kValid, Stream::closed, Stream::closed, Stream::closed, 2, "", false},
      // The reason of the first failed write is kept to the last flush.
      {"help to a pipe whose reader has gone", kValid, Stream::file, Stream::broken, Stream::file, 2,
       "obrantis: cannot write standard output: Broken pipe\n", false, "--help"},
      {"version, standard output closed", kValid, Stream::file, Stream::closed, Stream::file, 2,
       "obrantis: cannot write standard output: Bad file descriptor\n", false, "--version"},
      {"a file named on the command line, standard input closed", kValid, Stream::closed, Stream::file,
       Stream::file, 0, "", true, "input"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    ScratchDir dir;
    write_file(dir / kWorkFileName, kOldWork);
    write_file(dir / kModelScriptName, kOldScript);
    const Child child = run_child(dir, row.input, row.in, row.out, row.err, row.argument);
    EXPECT_EQ(child.status, row.status);
    if (row.err != Stream::closed) {
      EXPECT_TRUE(child.err.ends_with(row.diagnostic)) << child.err;
    }
    if (row.replaced) {
      EXPECT_TRUE(read_file(dir / kWorkFileName)->starts_with("COHORT="));
      EXPECT_TRUE(read_file(dir / kModelScriptName)->ends_with(" PROC TEST; PROC STOP;\n"));
    } else {
      EXPECT_EQ(read_file(dir / kWorkFileName), kOldWork);
      EXPECT_EQ(read_file(dir / kModelScriptName), kOldScript);
    }
  }
}

/// Starts `obrantis args...` in `dir` with its output and errors in files
/// there, and gives its pid.
pid_t start_child(const ScratchDir& dir, const std::vector<const char*>& args) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    std::signal(SIGPIPE, SIG_DFL);
    if (::chdir(dir.path().c_str()) != 0) ::_exit(120);
    const int out_fd = ::open("stdout", O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int err_fd = ::open("stderr", O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ::dup2(out_fd, 1);
    ::dup2(err_fd, 2);
    std::vector<char*> argv = {const_cast<char*>("obrantis")};
    for (const char* arg : args) argv.push_back(const_cast<char*>(arg));
    argv.push_back(nullptr);
    ::execv(OBRANTIS_BINARY, argv.data());
    ::_exit(121);
  }
  return pid;
}

/// The child's exit status (128 + signal), or -1 when it has not ended
/// within `limit`; it is then killed.
int wait_for_child(pid_t pid, std::chrono::seconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  int status = 0;
  while (::waitpid(pid, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > deadline) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, &status, 0);
      return -1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

/// Writes `text` into the named pipe at `path` once a reader has it open,
/// starting only after a delay, so that the reader comes first. Gives
/// whether a reader came within a few seconds and took the text.
bool write_into_pipe_later(const std::filesystem::path& path, const std::string& text) {
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  int fd = -1;
  // Opening without waiting fails (ENXIO) while no reader has the pipe open.
  while ((fd = ::open(path.c_str(), O_WRONLY | O_NONBLOCK)) == -1) {
    if (errno != ENXIO || std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  // The text is shorter than a pipe's buffer: one write takes it whole.
  const bool written = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
  ::close(fd);
  return written;
}

TEST(FaultTable, NamedPipeAsTheFileWaitsForItsWriter) {
  // A writer that finds its reader gone gets EPIPE instead of ending the test.
  std::signal(SIGPIPE, SIG_IGN);
  const std::string histories = "1101 3\n0110 2\n1011 1\n";
  const struct {
    const char* name;
    std::vector<const char*> args;
    const char* pipe_holds;
    bool work_file_is_pipe;
    int status;
    const char* out_starts;  // the start of standard output
    const char* err_holds;   // a part of standard error
  } rows[] = {
      {"the converter", {"p"}, kValid, false, 0, "INPUT:TITLE EDGES", ""},
      {"the importer", {"import", "p"}, histories.c_str(), false, 0,
       "TITLE p\nFORMAT (4I1,1X,I4)\nPERIODS=4\n1101    3\n", "obrantis import: p\n"},
      {"the converter, and the work file a pipe too", {"p"}, kValid, true, 2, "",
       "obrantis: obrantis.tmp is a pipe, not a regular file"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    ScratchDir dir;
    ASSERT_EQ(::mkfifo((dir / "p").c_str(), 0600), 0);
    if (row.work_file_is_pipe) {
      ASSERT_EQ(::mkfifo((dir / kWorkFileName).c_str(), 0600), 0);
    }
    const pid_t pid = start_child(dir, row.args);
    bool written = false;
    std::thread writer([&] { written = write_into_pipe_later(dir / "p", row.pipe_holds); });
    const int status = wait_for_child(pid, std::chrono::seconds(20));
    writer.join();
    EXPECT_TRUE(written) << "the run did not wait for the writer";
    EXPECT_EQ(status, row.status);
    const std::string out = read_file(dir / "stdout").value_or("");
    const std::string err = read_file(dir / "stderr").value_or("");
    EXPECT_TRUE(out.starts_with(row.out_starts)) << out;
    EXPECT_NE(err.find(row.err_holds), std::string::npos) << err;
  }
}

}  // namespace
}  // namespace obrantis

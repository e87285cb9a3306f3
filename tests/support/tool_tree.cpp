/*
 * Runs the tool in a child process and prepares or records the files such runs work on: issue
 * copies, tree snapshots, pictures and encoded lines. CopySampleIssue and RunTool take their
 * folders from kvtest::ScratchDir, which empties a folder before handing it out, so asking again
 * for the same name within one test deletes the earlier contents. RunTool uses one folder name per
 * process and therefore reads the captured output into its result before returning. Snapshots
 * taken before and after a run compare equal only if names, bytes and modification times all
 * stayed the same.
 */
#include "tests/support/tool_tree.h"

#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <iterator>

#include "articles/articles.h"
#include "tests/support/machine_fixture.h"

namespace fs = std::filesystem;

namespace tooltest {

std::string CopySampleIssue(const std::string& issue, const std::string& scratch_name) {
  const std::string dir = kvtest::ScratchDir(scratch_name) + "/" + issue;
  fs::copy(std::string(KV_BUILD_DIR) + "/" + issue, dir, fs::copy_options::recursive);
  return dir;
}

std::map<std::string, TreeEntry> SnapshotTree(const std::string& dir) {
  std::map<std::string, TreeEntry> tree;
  for (const auto& e : fs::recursive_directory_iterator(dir)) {
    TreeEntry t;
    t.mtime = fs::last_write_time(e.path());
    // A directory keeps empty bytes; its time still tells when an entry in it was added or
    // removed.
    if (e.is_regular_file()) t.bytes = kvtest::ReadFile(e.path().string());
    tree[fs::relative(e.path(), dir).string()] = t;
  }
  return tree;
}

std::string MakePcx(int line_length, int rows, int tail_bytes) {
  std::string pcx(128, '\0');
  pcx[0] = 0x0A;
  pcx[1] = 5;
  pcx[2] = 1;
  pcx[3] = 8;
  pcx[65] = 1;
  // Low byte first: a line length of 320 (140h) is stored as 40h, 01h.
  pcx[66] = static_cast<char>(line_length & 0xFF);
  pcx[67] = static_cast<char>(line_length >> 8);
  for (int y = 0; y < rows; ++y)
    for (int x = 0; x < line_length; ++x) pcx.push_back(static_cast<char>((x + y) % 192));
  // The marker counts as one of the tail bytes, so 769 gives 0Ch and 768 palette bytes, and 0 ends
  // the file at the last pixel.
  if (tail_bytes > 0) {
    pcx.push_back(0x0C);
    for (int i = 1; i < tail_bytes; ++i) pcx.push_back(static_cast<char>(i * 7));
  }
  return pcx;
}

std::string StoredLine(const std::string& cwi) {
  std::string s;
  for (std::size_t i = cwi.size(); i-- > 0;)
    s.push_back(static_cast<char>(articles::LineEncodingTable()[static_cast<unsigned char>(cwi[i])]));
  return s;
}

}  // namespace tooltest

namespace tooltest {

kvtest::ProgramResult RunTool(const std::vector<std::string>& args, const RunOptions& options) {
  kvtest::ProgramResult result;
  const std::string dir = kvtest::ScratchDir("run-tool-" + std::to_string(::getpid()));
  const std::string out_path = dir + "/out", err_path = dir + "/err";
  const std::string exe = std::string(KV_BUILD_DIR) + "/" + kTool;
  int master = -1;
  std::string slave_name;
  if (options.stdout_on_pty) {
    master = ::posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0) return result;
    // Copied because ptsname returns a buffer it may use again.
    slave_name = ::ptsname(master);
    ::fcntl(master, F_SETFL, ::fcntl(master, F_GETFL) | O_NONBLOCK);
  }
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::setsid();
    // Set in the child only and kept across execv; the files capturing its output fall under it
    // too.
    if (options.file_size_limit != 0) {
      struct rlimit limit {options.file_size_limit, options.file_size_limit};
      ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    const int in = ::open("/dev/null", O_RDONLY);
    const int out = options.stdout_on_pty ? ::open(slave_name.c_str(), O_RDWR)
                                          : ::open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int err = ::open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ::dup2(in, 0);
    ::dup2(out, 1);
    ::dup2(err, 2);
    std::vector<std::string> argv_s{exe};
    argv_s.insert(argv_s.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& a : argv_s) argv.push_back(a.data());
    argv.push_back(nullptr);
    ::execv(exe.c_str(), argv.data());
    ::_exit(127);
  }
  std::string shown;
  // The master is non-blocking, so this returns when nothing waits; a blocking read would hold up
  // the time limit below.
  auto drain = [&] {
    char buf[4096];
    ssize_t n;
    while (master >= 0 && (n = ::read(master, buf, sizeof buf)) > 0) shown.append(buf, static_cast<std::size_t>(n));
  };
  int status = 0;
  bool done = false;
  // Draining on each turn keeps a talkative child from blocking on a full terminal buffer until it
  // is killed.
  for (int waited_ms = 0; waited_ms < options.timeout_seconds * 1000; waited_ms += 5) {
    drain();
    if (::waitpid(pid, &status, WNOHANG) == pid) {
      done = true;
      break;
    }
    ::usleep(5000);
  }
  if (!done) {
    ::kill(pid, SIGKILL);
    ::waitpid(pid, &status, 0);
    result.exit_code = kTimedOut;
    result.timed_out = true;
  } else if (WIFEXITED(status)) {
    result.exit_code = WEXITSTATUS(status);
  } else {
    result.exit_code = 128 + WTERMSIG(status);
  }
  // Fetches what was written between the last drain and the end.
  drain();
  if (master >= 0) ::close(master);
  result.out = options.stdout_on_pty ? shown : kvtest::ReadFile(out_path);
  result.err = kvtest::ReadFile(err_path);
  return result;
}

}  // namespace tooltest

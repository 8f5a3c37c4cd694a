#pragma once
// Starting other programs: a command (program, arguments, extra environment
// variables) started without waiting, or connected to us through a socket pair
// that is the child's standard input and output (the storage helpers).
//
// The programs fork while other threads run, so the child between fork and exec
// runs only async-signal-safe calls: the argument and environment arrays are
// built before the fork, and a failed step is reported to the parent through a
// close-on-exec pipe; the parent writes the log lines.

#include <cstddef>
#include <cstdio>
#include <list>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace OVRE {
namespace Backup {

// The parent's end of a started helper: an unbuffered read-write stream on our
// end of the socket pair, closed on exec.
struct PipeFile {
    FILE* stream = nullptr;
};

struct SubProcessPrivate;

class SubProcess {
public:
    explicit SubProcess(const std::list<std::string>& args);
    explicit SubProcess(const std::vector<std::string>& args);
    explicit SubProcess(const std::string& program);
    explicit SubProcess(const char* program);
    ~SubProcess();
    SubProcess(const SubProcess&) = delete;
    SubProcess& operator=(const SubProcess&) = delete;

    void addArg(const std::string& arg);
    // Appends `first` and every further text up to a null pointer.
    void addArgList(const char* first, ...) __attribute__((sentinel));
    void addFormatArg(const char* format, ...) __attribute__((format(printf, 2, 3)));
    // A later value for the same name wins; an empty value sets an empty variable.
    void setEnv(const std::string& name, const std::string& value);
    // The child leads a process group of its own (its id is the child's), which
    // the programs it starts join: its owner can end them all at once.
    void setOwnProcessGroup();

    // Every argument in double quotes (inner quotes escaped), joined by blanks.
    std::string getCmdline() const;
    // Logs the recorded variables in name order; the values of names that hold
    // KEY, SECRET, TOKEN or PASS are masked.
    void printEnv() const;

    // Starts the command and returns its process id at once (-1 when it could
    // not fork). Descriptors in `keep` stay open in the child; 0, 1 and 2 not
    // kept go to /dev/null, every other descriptor is closed. Reaping is the
    // caller's task.
    int callNoWait(const std::set<int>& keep);
    // Starts the command on a socket pair: its standard input and output are
    // the child's end, its standard error /dev/null. Returns the process id and
    // our end in *out, or -1. A program that cannot be executed still gives an
    // id: it exits with 127 and the first read sees end-of-file.
    int callPipeOpen(PipeFile** out);
    // Closes our end and collects the child: its wait status, or -1 for a pid
    // of -1 or a child that had to be terminated. A child that ignores
    // end-of-file gets SIGTERM after about half a second and SIGKILL after
    // another; it is reaped in every case.
    static int callPipeClose(PipeFile* file, int pid);

    // fread and fwrite of the stream: the number of whole items; 0 when size is
    // 0. A write to a helper that has gone fails with EPIPE and raises no SIGPIPE.
    static size_t readPipe(void* buf, size_t size, size_t count, PipeFile* file);
    static size_t writePipe(const void* buf, size_t size, size_t count, PipeFile* file);
    static int flushPipe(PipeFile* file);
    // The descriptor under the stream; -1 for a null pipe.
    static int getReadFD(PipeFile* file);

private:
    std::unique_ptr<SubProcessPrivate> d_;
};

}  // namespace Backup
}  // namespace OVRE

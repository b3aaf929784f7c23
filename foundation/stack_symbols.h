#pragma once
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace zandrel {

// Where a stack dump goes: lines that the log stamps with the time, and untimed text (the frame table).
class StackDumpSink {
public:
    virtual ~StackDumpSink() = default;
    // One line, without its line end.
    virtual void line(std::string_view text) = 0;
    // Text as it is; frame lines bring their own line ends.
    virtual void print(std::string_view text) = 0;
};

// The objects loaded into the process (the program and its shared libraries, as the dynamic loader lists
// them) with their symbol tables and line tables, read through elfutils' libdwfl, to turn the addresses of
// a stack into functions, source files and lines.
//
// It reads files and allocates, so it is never used inside a signal handler of the process that faulted:
// the crash handler uses it in a child it forks, the log's stack dump in an ordinary context.
class StackSymbols {
public:
    // One loaded object: the dynamic loader's view of it.
    struct Module {
        std::string imagePath; // the file it was loaded from
        std::string name;      // its file name
        std::uintptr_t base = 0;
        std::uintptr_t size = 0;
        std::uintptr_t bias = 0; // the loader's load bias
        bool symbolsLoaded = false;
        int error = 0; // libdwfl's error number when its symbols could not be loaded
    };

    // Where separate debug information is looked for, by build id (Debian's debug packages install it
    // under /usr/lib/debug/.build-id); an object that carries its own needs none. Never the network.
    static constexpr const char *kSymbolsPath = "/usr/lib/debug";

    // Lists the loaded objects now and loads their symbol tables.
    StackSymbols();
    ~StackSymbols();
    StackSymbols(const StackSymbols &) = delete;
    StackSymbols &operator=(const StackSymbols &) = delete;

    const std::vector<Module> &modules() const { return modules_; }

    // "Symbols path: ...", then one line per object ("<base>h <size> <name> <path>"), then one line per
    // object saying whether its symbols were loaded.
    void writeModules(StackDumpSink &sink) const;

    // The frame table: a header, then per frame its number, address and return address, the function
    // with its offset, and the "Sig:", "Decl:", "Line:", "Mod:" and "Sym:" lines that can be known.
    // frames[0] is exact (the faulting instruction) when firstIsExact; every other address is a return
    // address, looked up one byte back so that the call's own line is named.
    void writeFrames(std::span<const std::uintptr_t> frames, bool firstIsExact, StackDumpSink &sink);

private:
    struct Session;
    std::unique_ptr<Session> session_;
    std::vector<Module> modules_;
};

// "Dumping stack..." and everything StackSymbols writes for the given frames.
void writeStackDump(std::span<const std::uintptr_t> frames, bool firstIsExact, StackDumpSink &sink);

} // namespace zandrel

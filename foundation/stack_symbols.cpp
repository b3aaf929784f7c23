#include "foundation/stack_symbols.h"

#include <cxxabi.h>
#include <elfutils/libdwfl.h>
#include <fmt/format.h>
#include <gelf.h>
#include <link.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace zandrel {

namespace {

// libdwfl's form of StackSymbols::kSymbolsPath.
char kDwflSymbolsPath[] = "/usr/lib/debug";

// Separate debug information by build id under the symbols path, and nothing else: libdwfl's standard
// search would also ask a debuginfod server over the network when DEBUGINFOD_URLS is set (as Debian sets
// it for login shells), which a crash report must never wait for. An object's own debug information needs
// no search.
int findLocalDebuginfo(Dwfl_Module *module, void **userdata, const char *moduleName, Dwarf_Addr base,
                       const char *fileName, const char *debuglinkFile, GElf_Word debuglinkCrc,
                       char **debuginfoFileName)
{
    return dwfl_build_id_find_debuginfo(module, userdata, moduleName, base, fileName, debuglinkFile,
                                        debuglinkCrc, debuginfoFileName);
}

std::string programPath()
{
    std::error_code error;
    const std::filesystem::path path = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::string() : path.string();
}

int addModule(dl_phdr_info *info, std::size_t, void *data)
{
    auto &modules = *static_cast<std::vector<StackSymbols::Module> *>(data);
    std::uintptr_t low = UINTPTR_MAX, high = 0;
    for (ElfW(Half) i = 0; i < info->dlpi_phnum; ++i) {
        const ElfW(Phdr) &header = info->dlpi_phdr[i];
        if (header.p_type != PT_LOAD)
            continue;
        low = std::min<std::uintptr_t>(low, header.p_vaddr);
        high = std::max<std::uintptr_t>(high, header.p_vaddr + header.p_memsz);
    }
    if (high == 0)
        return 0;
    StackSymbols::Module module;
    // The program itself comes first, without a name.
    module.imagePath = info->dlpi_name != nullptr && info->dlpi_name[0] != '\0'
                           ? std::string(info->dlpi_name)
                           : (modules.empty() ? programPath() : std::string());
    module.name = std::filesystem::path(module.imagePath).filename().string();
    module.base = info->dlpi_addr + low;
    module.size = high - low;
    module.bias = info->dlpi_addr;
    modules.push_back(std::move(module));
    return 0;
}

// The demangled name of a symbol; the symbol itself when it is not a C++ name.
std::string demangled(const char *symbol)
{
    int status = 0;
    const std::unique_ptr<char, decltype(&std::free)> name(
        abi::__cxa_demangle(symbol, nullptr, nullptr, &status), &std::free);
    return status == 0 && name ? std::string(name.get()) : std::string(symbol);
}

// A declaration without its parameter list and qualifiers: "ns::f(int) const" gives "ns::f". The list is
// the bracket that matches the last ")", so "(anonymous namespace)" in the name stays.
std::string nameOnly(const std::string &declaration)
{
    const std::size_t close = declaration.rfind(')');
    if (close == std::string::npos)
        return declaration;
    int depth = 0;
    for (std::size_t i = close + 1; i-- > 0;) {
        if (declaration[i] == ')')
            ++depth;
        else if (declaration[i] == '(' && --depth == 0)
            return i == 0 ? declaration : declaration.substr(0, i);
    }
    return declaration;
}

// What kind of symbols a module has: its debug information, a full symbol table, or only the symbols it
// exports.
const char *symbolType(Dwfl_Module *module)
{
    Dwarf_Addr bias = 0;
    if (dwfl_module_getdwarf(module, &bias) != nullptr)
        return "DWARF";
    GElf_Addr elfBias = 0;
    Elf *elf = dwfl_module_getelf(module, &elfBias);
    if (elf == nullptr)
        return "-nosymbols-";
    for (Elf_Scn *section = elf_nextscn(elf, nullptr); section != nullptr;
         section = elf_nextscn(elf, section)) {
        GElf_Shdr header;
        if (gelf_getshdr(section, &header) != nullptr && header.sh_type == SHT_SYMTAB)
            return "ELF";
    }
    return "-exported-";
}

} // namespace

struct StackSymbols::Session {
    Dwfl_Callbacks callbacks{};
    char *debuginfoPath = kDwflSymbolsPath;
    Dwfl *dwfl = nullptr;

    Session()
    {
        callbacks.find_elf = dwfl_linux_proc_find_elf;
        callbacks.find_debuginfo = findLocalDebuginfo;
        callbacks.debuginfo_path = &debuginfoPath;
        dwfl = dwfl_begin(&callbacks);
    }
    ~Session()
    {
        if (dwfl != nullptr)
            dwfl_end(dwfl);
    }
    Session(const Session &) = delete;
    Session &operator=(const Session &) = delete;
};

StackSymbols::StackSymbols() : session_(std::make_unique<Session>())
{
    dl_iterate_phdr(addModule, &modules_);
    Dwfl *dwfl = session_->dwfl;
    if (dwfl == nullptr) {
        for (Module &module : modules_)
            module.error = dwfl_errno();
        return;
    }
    dwfl_report_begin(dwfl);
    std::vector<Dwfl_Module *> reported;
    for (Module &module : modules_) {
        // libdwfl takes the loader's bias and adds the first segment's address itself. An object without
        // a file (the kernel's vDSO) has nothing to read.
        Dwfl_Module *handle = nullptr;
        if (!module.imagePath.empty() && module.imagePath.front() == '/')
            handle =
                dwfl_report_elf(dwfl, module.name.c_str(), module.imagePath.c_str(), -1, module.bias, true);
        module.error = handle == nullptr ? (dwfl_errno() != 0 ? dwfl_errno() : ENOENT) : 0;
        reported.push_back(handle);
    }
    dwfl_report_end(dwfl, nullptr, nullptr);
    for (std::size_t i = 0; i < modules_.size(); ++i) {
        if (reported[i] == nullptr)
            continue;
        if (dwfl_module_getsymtab(reported[i]) >= 0)
            modules_[i].symbolsLoaded = true;
        else
            modules_[i].error = dwfl_errno();
    }
}

StackSymbols::~StackSymbols() = default;

void StackSymbols::writeModules(StackDumpSink &sink) const
{
    sink.line(fmt::format("Symbols path: {}", kSymbolsPath));
    for (const Module &module : modules_)
        sink.line(fmt::format("{:016X}h {:8} {:<15.15} {}", module.base, module.size, module.name,
                              module.imagePath));
    for (const Module &module : modules_) {
        if (module.symbolsLoaded)
            sink.line(fmt::format("Symbols loaded: \"{}\"", module.name));
        else
            sink.line(fmt::format("Error {} loading symbols for \"{}\"", module.error, module.name));
    }
}

void StackSymbols::writeFrames(std::span<const std::uintptr_t> frames, bool firstIsExact, StackDumpSink &sink)
{
    sink.print("--# PC-------------- RetAddr--------- Symbol\n");
    Dwfl *dwfl = session_->dwfl;
    for (std::size_t i = 0; i < frames.size(); ++i) {
        const std::uintptr_t pc = frames[i];
        const std::uintptr_t returnAddress = i + 1 < frames.size() ? frames[i + 1] : 0;
        std::string text = fmt::format("{:3} {:016x} {:016x} ", i, pc, returnAddress);
        if (pc == 0) {
            sink.print(text + "(-nosymbols- PC == 0)\n");
            continue;
        }
        const Dwarf_Addr lookup = i == 0 && firstIsExact ? pc : pc - 1;
        Dwfl_Module *module = dwfl != nullptr ? dwfl_addrmodule(dwfl, lookup) : nullptr;
        if (module == nullptr) {
            sink.print(text + "(-nosymbols- no module)\n");
            continue;
        }
        GElf_Off offset = 0;
        GElf_Sym symbol{};
        if (const char *raw =
                dwfl_module_addrinfo(module, lookup, &offset, &symbol, nullptr, nullptr, nullptr)) {
            const std::string declaration = demangled(raw);
            // The offset counts from the function's start to the address itself, not to the looked-up byte.
            const auto displacement = static_cast<long>(offset + (pc - lookup));
            text += nameOnly(declaration);
            if (displacement != 0)
                text += fmt::format(" +{} bytes", displacement);
            text += fmt::format("\n    Sig:  {}\n    Decl: {}\n", raw, declaration);
        } else {
            text += "(-nosymbols-)\n";
        }
        if (Dwfl_Line *line = dwfl_module_getsrc(module, lookup)) {
            Dwarf_Addr lineAddress = 0;
            int number = 0;
            if (const char *file = dwfl_lineinfo(line, &lineAddress, &number, nullptr, nullptr, nullptr))
                text += fmt::format("    Line: {}({}) +{} bytes\n", file, number,
                                    static_cast<long>(pc - lineAddress));
        }
        Dwarf_Addr start = 0;
        const char *mainFile = nullptr;
        const char *debugFile = nullptr;
        const char *name =
            dwfl_module_info(module, nullptr, &start, nullptr, nullptr, nullptr, &mainFile, &debugFile);
        const char *type = symbolType(module);
        // Asked again: the symbol type's look-up may just have found the debug file.
        dwfl_module_info(module, nullptr, nullptr, nullptr, nullptr, nullptr, &mainFile, &debugFile);
        text += fmt::format("    Mod:  {}[{}], base: {:016x}h\n", name != nullptr ? name : "",
                            mainFile != nullptr ? mainFile : "", start);
        text += fmt::format("    Sym:  type: {}, file: {}\n", type,
                            debugFile != nullptr ? debugFile : (mainFile != nullptr ? mainFile : ""));
        sink.print(text);
    }
}

void writeStackDump(std::span<const std::uintptr_t> frames, bool firstIsExact, StackDumpSink &sink)
{
    sink.line("Dumping stack...");
    StackSymbols symbols;
    symbols.writeModules(sink);
    symbols.writeFrames(frames, firstIsExact, sink);
}

} // namespace zandrel

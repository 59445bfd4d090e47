#include "program_target.h"

#include <cstdlib>

#include <pwd.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// The Windows program, its Wine prefix and Wine itself, as the build names them; all empty
// when the build has no Windows program.
#ifdef CALLTRIM_WINDOWS_PROGRAM
const std::string BuildWindowsProgram = CALLTRIM_WINDOWS_PROGRAM;
const std::string WindowsTools = CALLTRIM_WINDOWS_TOOLS;
const std::string BuildWinePrefix = CALLTRIM_WINEPREFIX;
const std::string Wine = CALLTRIM_WINE;
#else
const std::string BuildWindowsProgram;
const std::string WindowsTools;
const std::string BuildWinePrefix;
const std::string Wine;
#endif

// The build's value, unless CTest gives the variable another.
std::string Overridden(const char* variable, const std::string& value) {
    const char* given = std::getenv(variable);
    return given != nullptr && *given != '\0' ? given : value;
}

// The build's Windows program and prefix, unless CTest runs the tests with another program
// (one built without the UTF-8 code page) or in another prefix (set to report another Windows
// version, or made for a user of another name).
std::string WindowsProgram() {
    return BuildWindowsProgram.empty()
               ? ""
               : Overridden("CALLTRIM_E2E_WINDOWS_PROGRAM", BuildWindowsProgram);
}
std::string WinePrefix() {
    return Overridden("CALLTRIM_E2E_WINEPREFIX", BuildWinePrefix);
}
// The build's test tools for Windows, unless CTest runs them from another build (the 32-bit one).
std::string WindowsToolFolder() {
    return Overridden("CALLTRIM_E2E_WINDOWS_TOOLS", WindowsTools);
}
// The build's native program, unless the run is given another (the one unpacked from the
// Debian package).
std::string NativeProgram() {
    return Overridden("CALLTRIM_E2E_PROGRAM", CALLTRIM_PROGRAM);
}

// Wine names the profile folder after the user; USER is passed on so that it agrees with the
// name the prefix was made for: the account's, unless CALLTRIM_E2E_WINE_USER names another.
std::string UserName() {
    if (const char* named = std::getenv("CALLTRIM_E2E_WINE_USER"); named && *named) return named;
    if (const passwd* entry = getpwuid(getuid())) return entry->pw_name;
    const char* user = std::getenv("USER");
    return user != nullptr ? user : "";
}

TargetRun NativeRun(const fs::path& scratch) {
    TargetRun target;
    target.Run.Program = NativeProgram();
    target.Run.Environment = RunEnvironment(scratch.string());
    target.LocalAppData = scratch;
    target.LocalAppDataShown = scratch.string();
    target.FolderShown = target.LocalAppDataShown + "/WSJT-X/";
    return target;
}

// A Windows program under Wine, in the build's prefix.
ProgramRun WineProgramRun(const std::string& program, const std::vector<std::string>& arguments) {
    ProgramRun run;
    run.Program = Wine;
    run.Arguments = {program};
    run.Arguments.insert(run.Arguments.end(), arguments.begin(), arguments.end());
    run.Environment = RunEnvironment(std::nullopt);
    for (const std::string& variable :
         {"WINEPREFIX=" + WinePrefix(), std::string("WINEDEBUG=-all"), "USER=" + UserName()}) {
        run.Environment.push_back(variable);
    }
    return run;
}

TargetRun WineRun() {
    const std::string user = UserName();
    TargetRun target;
    target.Run = WineProgramRun(WindowsProgram(), {});
    // A Windows console hands Enter to the program as CR. Wine reads the keys from the
    // terminal but leaves the terminal's input translation on, which would turn CR into LF,
    // and Wine reports LF as Ctrl+Enter (character 10). A real console has no such
    // translation, so it is off for these runs.
    target.Run.KeepCarriageReturn = true;
    target.LocalAppData = fs::path(WinePrefix()) / "drive_c" / "users" / user / "AppData" / "Local";
    target.LocalAppDataShown = "C:\\users\\" + user + "\\AppData\\Local";
    target.FolderShown = target.LocalAppDataShown + "\\WSJT-X\\";
    return target;
}

} // namespace

std::vector<Target> BuiltTargets() {
    if (WindowsProgram().empty()) return {Target::Native};
    return {Target::Native, Target::Wine};
}

std::vector<Target> WineTargets() {
    std::vector<Target> targets = BuiltTargets();
    std::erase(targets, Target::Native);
    return targets;
}

std::string TargetName(Target target) {
    return target == Target::Wine ? "wine" : "native";
}

std::string MissingForTarget(Target target) {
    const fs::path program = target == Target::Wine ? WindowsProgram() : NativeProgram();
    if (program.empty() || !fs::exists(program))
        return "no program at \"" + program.string() + "\"";
    if (target == Target::Wine && !fs::exists(fs::path(WinePrefix()) / "system.reg")) {
        return "the Wine prefix \"" + WinePrefix() + "\" has not been made ready with wineboot";
    }
    return "";
}

TargetRun RunOn(Target target, const fs::path& scratch) {
    return target == Target::Wine ? WineRun() : NativeRun(scratch);
}

ProgramRun ToolRunOn(Target target, const std::string& tool,
                     const std::vector<std::string>& arguments) {
    if (target == Target::Wine)
        return WineProgramRun(WindowsToolFolder() + "/" + tool + ".exe", arguments);
    ProgramRun run;
    run.Program = std::string(CALLTRIM_NATIVE_TOOLS) + "/" + tool;
    run.Arguments = arguments;
    run.Environment = RunEnvironment(std::nullopt);
    return run;
}

// libFuzzer target: raw bytes as a dulmar-sim script, through the same
// runner the program uses. Every output line must be one JSON object a
// strict reader takes, and an error one readable line of the documented
// form. Build and run: tests/fuzz/run_fuzz.sh script_fuzz SECONDS.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>

#include "dulmar-sim/script.h"
#include "support/sim_output_check.h"

namespace {

// Enough virtual time for a shot to play out many times over; a script
// that asks for more gets it cut short instead of running for minutes.
constexpr std::int64_t kBudgetMs = 30'000;

[[noreturn]] void broken(const char* what, const std::string& why, const std::string& text) {
    std::fprintf(stderr, "%s: %s\n%.400s\n", what, why.c_str(), text.c_str());
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string script(reinterpret_cast<const char*>(data), size);
    std::istringstream in(script);
    std::ostringstream out, err;
    dulmar::ScriptOptions options;
    options.virtualMsBudget = kBudgetMs;
    // An input's save and replay would reach any file by any name.
    options.files = false;
    // The computer player plays thousands of shots a line.
    options.player = false;
    const int status = dulmar::runScript(in, out, err, options);

    // Lines as the runner counts them: a last line without its newline
    // is a line too.
    std::size_t lines = 0;
    for (const char c : script) lines += c == '\n';
    if (!script.empty() && script.back() != '\n') ++lines;

    const std::string output = out.str();
    const std::string outputWhy = dulmar::check::outputError(output);
    if (!outputWhy.empty()) broken("output that is not strict JSON", outputWhy, output);
    const std::string errors = err.str();
    const std::string errorWhy = dulmar::check::errorOutputError(errors, status, lines);
    if (!errorWhy.empty()) broken("an error not of the documented form", errorWhy, errors);
    return 0;
}

#include "report/CheckReport.h"

#include <algorithm>
#include <ostream>
#include <string>

namespace {

std::string counted(std::size_t n, const std::string& what) {
    return std::to_string(n) + " " + what + (n == 1 ? "" : "s");
}

}  // namespace

void renderDiagnostics(std::ostream& out, const std::vector<Diagnostic>& diagnostics) {
    std::size_t errors = 0;
    for (const Diagnostic& d : diagnostics) {
        const bool error = d.severity == Severity::error;
        errors += error ? 1 : 0;
        out << d.file << ":" << d.line << ":" << d.column << ": " << (error ? "error" : "warning") << ": " << d.message
            << "\n";
    }
    out << counted(errors, "error") << ", " << counted(diagnostics.size() - errors, "warning") << "\n";
}

bool hasErrors(const std::vector<Diagnostic>& diagnostics) {
    return std::any_of(diagnostics.begin(), diagnostics.end(),
                       [](const Diagnostic& d) { return d.severity == Severity::error; });
}

// The subcommands of quarnc that work on BASIC source: build, check, run, dump, explain,
// keywords and reference. Each returns the exit status; UsageError means status 2.
#pragma once
#include <string>
#include <vector>

namespace quarn {

using Arguments = std::vector<std::string>;

int RunBuildCommand(const Arguments& args);
int RunCheckCommand(const Arguments& args);
int RunRunCommand(const Arguments& args);
int RunDumpCommand(const Arguments& args);
int RunExplainCommand(const Arguments& args);
int RunKeywordsCommand(const Arguments& args);
int RunReferenceCommand(const Arguments& args);

}  // namespace quarn

#pragma once

namespace vl::cli
{

struct CommandLine;

// A hidden flag of `master`: progress as lines for the parent of a batch.
constexpr const char* kProgressLinesFlag = "--progress-lines";

// master IN... --out-dir DIR: every input mastered into DIR under its own name
// (the delivery's extension), up to -j at once. Each file runs in a vorlane of
// its own, so one file's failure (even a crash) never stops the others; a
// failed file is reported at the end and the command exits with code 1.
void masterBatch (const CommandLine& cl);

} // namespace vl::cli

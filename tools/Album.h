#pragma once

namespace vl::cli
{

struct CommandLine;

// master IN... --out-dir DIR --album: the inputs measured and planned as one
// release (planAlbum), then each mastered as a batch does it and finished to
// its planned loudness under the one ceiling; then the album's table and
// DIR/album.json: per track its pre-master's and planned loudness, the written
// file's loudness, loudness range and true peak, the finishing gain and the
// limiter's reduction, and the album measured as one programme, its tracks end
// to end. The tracks must share one delivery rate. The table needs every track:
// a failed one is reported at the end (exit code 1) and no album.json is written.
void masterAlbum (const CommandLine& cl);

} // namespace vl::cli

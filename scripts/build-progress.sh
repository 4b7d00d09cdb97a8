# Sourced by the build scripts: build_with_progress ARGS... runs
# `cmake --build ARGS...` and shows how far it has come. On a terminal Ninja
# draws its own status line ("[123/456] Building ..."); in a pipe (CI logs)
# every further 10 % of the steps prints one line, and whatever else the build
# says (warnings, errors) passes through. The caller sets -o pipefail.
build_with_progress () {
    if [ -t 1 ]; then
        cmake --build "$@"
        return
    fi
    cmake --build "$@" | awk '
        /^\[[0-9]+\/[0-9]+\] / {
            split(substr($1, 2, length($1) - 2), step, "/")
            percent = int(100 * step[1] / step[2])
            if (percent >= next_shown) {
                printf "build: %3d %% (%d of %d steps)\n", percent, step[1], step[2]
                fflush()
                next_shown = percent - percent % 10 + 10
            }
            next
        }
        { print; fflush() }'
}

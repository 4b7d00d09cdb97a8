# `vorlane` as a user runs it: exit codes and messages.
set(VORLANE_CLI_WORK "${CMAKE_CURRENT_BINARY_DIR}/cli-work")
file(MAKE_DIRECTORY "${VORLANE_CLI_WORK}")

function(vorlane_cli_test name)
    cmake_parse_arguments(T "FAILS" "MATCHES" "ARGS;DEPENDS" ${ARGN})
    add_test(NAME cli.${name} COMMAND vorlane ${T_ARGS} WORKING_DIRECTORY "${VORLANE_CLI_WORK}")
    set_tests_properties(cli.${name} PROPERTIES LABELS cli)
    if(T_FAILS)
        # Non-zero exit with the expected message: a wrapper checks both.
        set_tests_properties(cli.${name} PROPERTIES WILL_FAIL TRUE)
    endif()
    if(T_MATCHES)
        set_tests_properties(cli.${name} PROPERTIES PASS_REGULAR_EXPRESSION "${T_MATCHES}")
    endif()
    if(T_DEPENDS)
        set_tests_properties(cli.${name} PROPERTIES DEPENDS "${T_DEPENDS}" FIXTURES_REQUIRED demo)
    endif()
endfunction()

vorlane_cli_test(help ARGS --help MATCHES "render IN OUT")
vorlane_cli_test(render_help ARGS render --help MATCHES "--set ID=VALUE")
vorlane_cli_test(params ARGS params MATCHES "cl_drive +Clipper Drive")
vorlane_cli_test(demo ARGS demo --out demo MATCHES "output: -[0-9.]+ LUFS integrated")
set_tests_properties(cli.demo PROPERTIES FIXTURES_SETUP demo)
vorlane_cli_test(render ARGS render demo/demo-input.wav out.wav --set out=-6 --set mode=Self-master --order 8,7,6,5,4,3,2,1,0 DEPENDS cli.demo MATCHES "wrote .*out.wav")
vorlane_cli_test(analyse ARGS analyse demo/demo-input.wav DEPENDS cli.demo MATCHES "integrated +-[0-9.]+ LUFS")
vorlane_cli_test(analyse_json ARGS analyse demo/demo-input.wav --json --seconds 8 DEPENDS cli.demo MATCHES "\"lufsIntegrated\": -[0-9.]+.*\"seconds\": 8")
vorlane_cli_test(master ARGS master demo/demo-input.wav mastered.wav --genre "deep house" --style PUNCHY --mode self-master --recipe "more punch" --report mastered.json DEPENDS cli.demo MATCHES "dBTP true peak")
vorlane_cli_test(master_picture ARGS master demo/demo-input.wav mastered-pic.wav --picture overview.png DEPENDS cli.demo MATCHES "wrote .*overview.png")
vorlane_cli_test(master_reference ARGS master demo/demo-input.wav mastered-ref.wav --reference demo/demo-output.wav DEPENDS cli.demo MATCHES "below the reference|above the reference|than the reference")
vorlane_cli_test(clamped ARGS render demo/demo-input.wav out.wav --set bc_thr=-90 DEPENDS cli.demo MATCHES "outside -40 ... 0; using -40")

# Failures: checked by exit code through a small CMake script, by message, and
# that no output file was left behind.
function(vorlane_cli_failure name message)
    add_test(NAME cli.${name}
        COMMAND ${CMAKE_COMMAND} -DEXE=$<TARGET_FILE:vorlane> "-DARGS=${ARGN}" "-DEXPECT=${message}"
                -DNOT_WRITTEN=never-written.wav -P ${CMAKE_CURRENT_SOURCE_DIR}/tools/ExpectFailure.cmake
        WORKING_DIRECTORY "${VORLANE_CLI_WORK}")
    set_tests_properties(cli.${name} PROPERTIES LABELS cli FIXTURES_REQUIRED demo)
endfunction()

vorlane_cli_failure(missing_file "no such file" render missing.wav out.wav)
vorlane_cli_failure(unreadable "not a WAV, AIFF or FLAC" render demo/report.json out.wav)
vorlane_cli_failure(unknown_id "unknown parameter ID 'zz'" render demo/demo-input.wav out.wav --set zz=1)
vorlane_cli_failure(malformed "malformed value 'abc'" render demo/demo-input.wav out.wav --set out=abc)
vorlane_cli_failure(bad_order "exactly once" render demo/demo-input.wav out.wav --order 0,0,1,2,3,4,5,6,7)
vorlane_cli_failure(picture_folder "overview.png: no such folder" master demo/demo-input.wav never-written.wav --picture no-such-folder/overview.png)
vorlane_cli_failure(bad_block "--block needs a whole number" render demo/demo-input.wav out.wav --block 0)
vorlane_cli_failure(unknown_option "unknown option --bogus" render demo/demo-input.wav out.wav --bogus)
vorlane_cli_failure(missing_args "needs an input and an output" render)
vorlane_cli_failure(unknown_command "unknown command 'frob'" frob)
vorlane_cli_failure(analyse_too_short "Not enough signal to listen to" analyse demo/demo-input.wav --from 20)
vorlane_cli_failure(analyse_bad_seconds "--seconds needs a number of seconds" analyse demo/demo-input.wav --seconds 3)
vorlane_cli_failure(master_too_short "Not enough signal to listen to" master demo/demo-input.wav never-written.wav --listen-from 20)
vorlane_cli_failure(master_unknown_genre "unknown name 'polka'" master demo/demo-input.wav never-written.wav --genre polka)

# The chain travels as the plug-in's state or as a preset file: rendering the
# same input with master's state reproduces master's output bit for bit.
vorlane_cli_test(master_state ARGS master demo/demo-input.wav state-master.wav --state-out master.state --save-preset master.vorlane DEPENDS cli.demo MATCHES "wrote .*state-master.wav")
set_tests_properties(cli.master_state PROPERTIES FIXTURES_SETUP masterstate)
vorlane_cli_test(render_state ARGS render demo/demo-input.wav state-render.wav --state master.state DEPENDS cli.master_state)
vorlane_cli_test(render_preset ARGS render demo/demo-input.wav preset-render.wav --preset master.vorlane --set out=-1 DEPENDS cli.master_state)
set_tests_properties(cli.render_state cli.render_preset PROPERTIES FIXTURES_REQUIRED "demo;masterstate")
add_test(NAME cli.state_reproduces_master
    COMMAND ${CMAKE_COMMAND} -E compare_files state-master.wav state-render.wav
    WORKING_DIRECTORY "${VORLANE_CLI_WORK}")
set_tests_properties(cli.state_reproduces_master PROPERTIES LABELS cli DEPENDS cli.render_state FIXTURES_REQUIRED "demo;masterstate")

vorlane_cli_failure(state_missing "no such file" render demo/demo-input.wav never-written.wav --state missing.state)
vorlane_cli_failure(state_damaged "is not a readable Vorlane state" render demo/demo-input.wav never-written.wav --state demo/demo-input.wav)
vorlane_cli_failure(preset_damaged "is not a readable Vorlane preset" render demo/demo-input.wav never-written.wav --preset demo/report.json)

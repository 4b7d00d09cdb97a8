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
vorlane_cli_failure(master_listen_past_end "--listen-from 30.0 s is past the end of the input (24.0 s)" master demo/demo-input.wav never-written.wav --listen-from 30)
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

# Damaged and unusual inputs, written once for the tests below.
add_test(NAME cli.test_files COMMAND vorlane_test_files files WORKING_DIRECTORY "${VORLANE_CLI_WORK}")
set_tests_properties(cli.test_files PROPERTIES LABELS cli FIXTURES_SETUP testfiles)

function(vorlane_cli_files_failure name message)
    vorlane_cli_failure(${name} "${message}" ${ARGN})
    set_tests_properties(cli.${name} PROPERTIES FIXTURES_REQUIRED "demo;testfiles")
endfunction()

# Each bad input: one line with the reason, a non-zero exit, nothing written.
vorlane_cli_files_failure(three_channels "three-channels.wav has 3 channels; only mono and stereo" master files/three-channels.wav never-written.wav)
vorlane_cli_files_failure(empty_file "empty.wav: the file is empty" render files/empty.wav never-written.wav)
vorlane_cli_files_failure(truncated "truncated.wav is truncated: its header promises 10.0 s, the file holds at most 1.0 s" master files/truncated.wav never-written.wav)
vorlane_cli_files_failure(no_audio "no-audio.wav holds no audio" meter files/no-audio.wav)
# A reference it cannot learn would leave the genre's target in its place, unsaid.
vorlane_cli_files_failure(silent_reference "--reference: not enough signal to learn a reference" master demo/demo-input.wav never-written.wav --reference files/silent.wav)
vorlane_cli_files_failure(short_reference "--reference: not enough signal to learn a reference" master demo/demo-input.wav never-written.wav --reference files/one-second.wav)
# A batch finds it out once, before any file.
add_test(NAME cli.batch_silent_reference
    COMMAND ${CMAKE_COMMAND} -DEXE=$<TARGET_FILE:vorlane>
            "-DARGS=master;demo/demo-input.wav;demo/demo-output.wav;--out-dir;batch-silent-reference;--reference;files/silent.wav"
            "-DEXPECT=--reference: not enough signal to learn a reference" "-DNOT_EXPECTED=files done"
            -DNOT_WRITTEN=batch-silent-reference -P ${CMAKE_CURRENT_SOURCE_DIR}/tools/ExpectFailure.cmake
    WORKING_DIRECTORY "${VORLANE_CLI_WORK}")
set_tests_properties(cli.batch_silent_reference PROPERTIES LABELS cli FIXTURES_REQUIRED "demo;testfiles")
vorlane_cli_failure(output_folder_missing "never-written.wav: no such folder" master demo/demo-input.wav no-such-folder/never-written.wav)
vorlane_cli_failure(screenshot_folder_missing "shot.png: no such folder" screenshot no-such-folder/shot.png)
vorlane_cli_failure(master_over_input "refusing to write over the input" master demo/demo-input.wav demo/demo-input.wav)
vorlane_cli_failure(render_over_input "refusing to write over the input" render demo/demo-input.wav ./demo/../demo/demo-input.wav)
vorlane_cli_failure(report_over_input "refusing to write over the input" master demo/demo-input.wav never-written.wav --report demo/demo-input.wav)
vorlane_cli_failure(bad_bits "--bits needs 16, 24 or 32f, got '20'" render demo/demo-input.wav never-written.wav --bits 20)
vorlane_cli_failure(bad_format "--format needs wav or flac" render demo/demo-input.wav never-written.wav --format mp3)
vorlane_cli_failure(format_extension "FLAC files end in .flac" render demo/demo-input.wav never-written.wav --format flac)
vorlane_cli_failure(unknown_extension "never-written.mp3: vorlane writes WAV or FLAC; name the output .wav or .flac" master demo/demo-input.wav never-written.mp3)
vorlane_cli_failure(flac_float "FLAC holds 16 or 24 bits" render demo/demo-input.wav never-written.flac --bits 32f)
vorlane_cli_failure(bad_rate "--rate needs a whole number from 8000 to 384000" render demo/demo-input.wav never-written.wav --rate 44.1k)
vorlane_cli_failure(batch_report "--report names one file" master demo/demo-input.wav --out-dir batch-never --report r.json)
vorlane_cli_failure(batch_same_name "would be written twice" master demo/demo-input.wav demo/demo-input.wav --out-dir batch-never)
# Parameter lists as a person writes them.
file(WRITE "${VORLANE_CLI_WORK}/list.json" "{\"out\": -6, \"mode\": \"Self-master\", \"bc_on\": \"on\", \"order\": [8, 7, 6, 5, 4, 3, 2, 1, 0]}\n")
file(WRITE "${VORLANE_CLI_WORK}/bad-list.json" "{\"parameters\": {\"out\": -6, \"zz\": 1}}\n")
vorlane_cli_test(render_list ARGS render demo/demo-input.wav list.wav --params list.json DEPENDS cli.demo MATCHES "wrote .*list.wav")
vorlane_cli_test(render_demo_report ARGS render demo/demo-input.wav demo-report.wav --params demo/report.json DEPENDS cli.demo MATCHES "wrote .*demo-report.wav")
vorlane_cli_failure(params_unknown_id "unknown parameter ID 'zz'" render demo/demo-input.wav never-written.wav --params bad-list.json)
vorlane_cli_files_failure(params_not_json "not a JSON object of parameters" render demo/demo-input.wav never-written.wav --params files/truncated.wav)
vorlane_cli_failure(meter_folder "demo: it is a folder" meter demo)
vorlane_cli_failure(meter_unknown_option "unknown option --bogus" meter demo/demo-input.wav --bogus)

# The whole-file meter: the figures, JSON with its keys, mono, and quiet in a pipe.
vorlane_cli_test(meter ARGS meter demo/demo-input.wav DEPENDS cli.demo
    MATCHES "integrated +-15\\.[0-9] LUFS.*true peak +-[0-9.]+ dBTP +\\(L -[0-9.]+, R -[0-9.]+\\).*a -14 LUFS normaliser would turn this up [0-9.]+ dB")
vorlane_cli_test(meter_json ARGS meter demo/demo-output.wav --json DEPENDS cli.demo
    MATCHES "\"lufsIntegrated\": -[0-9.]+,.*\"loudnessRange\": [0-9.]+,.*\"truePeakDb\": -[0-9.]+,.*\"truePeakDbPerChannel\": \\[.*\"samplePeakDb\": -[0-9.]+,.*\"maxMomentary\": -[0-9.]+,.*\"maxShortTerm\": -[0-9.]+,.*\"normaliserGainDb\": [0-9.]+,.*\"seconds\": 24\\.0,.*\"sampleRate\": 48000\\.0,.*\"file\": \"demo/demo-output.wav\"")
vorlane_cli_test(meter_mono ARGS meter files/mono.wav --json DEPENDS cli.demo MATCHES "\"truePeakDbPerChannel\": \\[[ \n]*-[0-9.]+[ \n]*\\],.*\"channels\": 1")
set_tests_properties(cli.meter_mono PROPERTIES FIXTURES_REQUIRED "demo;testfiles")
# NaN and infinity in a file count as silence, as the plug-in takes them, and are named.
vorlane_cli_test(meter_non_finite ARGS meter files/non-finite.wav
    MATCHES "integrated +-[1-3][0-9]\\.[0-9] LUFS.*true peak +-[0-9.]+ dBTP.*damaged +801 samples NaN or infinite, measured as silence")
vorlane_cli_test(analyse_non_finite ARGS analyse files/non-finite.wav MATCHES "integrated +-[1-3][0-9]\\.[0-9] LUFS")
set_tests_properties(cli.meter_non_finite cli.analyse_non_finite PROPERTIES FIXTURES_REQUIRED "demo;testfiles")

# Batches go on past a bad file, report it at the end and exit with code 1.
add_test(NAME cli.meter_batch
    COMMAND ${CMAKE_COMMAND} -DEXE=$<TARGET_FILE:vorlane>
            "-DARGS=meter;demo/demo-input.wav;files/truncated.wav;demo/demo-output.wav;-j;2"
            "-DEXPECT=== demo/demo-output.wav" "-DEXPECT_TOO=2 of 3 files done, 1 failed"
            -P ${CMAKE_CURRENT_SOURCE_DIR}/tools/ExpectFailure.cmake
    WORKING_DIRECTORY "${VORLANE_CLI_WORK}")
add_test(NAME cli.master_batch
    COMMAND ${CMAKE_COMMAND} -DEXE=$<TARGET_FILE:vorlane>
            "-DARGS=master;demo/demo-input.wav;files/empty.wav;files/mono.wav;--out-dir;batch;--mode;self-master;--reports;--format;flac;--bits;16;-j;2"
            "-DEXPECT=2 of 3 files done, 1 failed" "-DEXPECT_TOO=empty.wav: the file is empty"
            "-DWRITTEN=batch/demo-input.flac;batch/demo-input.json;batch/mono.flac;batch/mono.json"
            -P ${CMAKE_CURRENT_SOURCE_DIR}/tools/ExpectFailure.cmake
    WORKING_DIRECTORY "${VORLANE_CLI_WORK}")
set_tests_properties(cli.meter_batch cli.master_batch PROPERTIES LABELS cli FIXTURES_REQUIRED "demo;testfiles")
# A batch started by its bare name, as from an installed package: its children
# are the same executable, not a "vorlane" in the working folder.
add_test(NAME cli.master_batch_from_path
    COMMAND ${CMAKE_COMMAND} -E env "PATH=$<TARGET_FILE_DIR:vorlane>:$ENV{PATH}"
            vorlane master demo/demo-input.wav --out-dir batch-from-path
    WORKING_DIRECTORY "${VORLANE_CLI_WORK}")
set_tests_properties(cli.master_batch_from_path PROPERTIES LABELS cli FIXTURES_REQUIRED demo
    PASS_REGULAR_EXPRESSION "demo-input.wav" FAIL_REGULAR_EXPRESSION "failed|error")
# Progress bars are for terminals: nothing of them in a pipe.
set_tests_properties(cli.meter cli.meter_json cli.master cli.master_batch cli.meter_batch PROPERTIES
    FAIL_REGULAR_EXPRESSION "\\[#|@progress")

# --overwrite replaces the input, through a temporary file.
vorlane_cli_test(overwrite_copy ARGS render demo/demo-input.wav overwrite.wav DEPENDS cli.demo)
set_tests_properties(cli.overwrite_copy PROPERTIES FIXTURES_SETUP overwritecopy)
vorlane_cli_test(overwrite ARGS master overwrite.wav overwrite.wav --overwrite DEPENDS cli.overwrite_copy MATCHES "wrote .*overwrite.wav")
set_tests_properties(cli.overwrite PROPERTIES FIXTURES_REQUIRED "demo;overwritecopy")

# A report replays its master bit for bit, delivery and all (resampled, dithered
# FLAC), OUTPUT lowered for the whole file included: the file is louder after the
# 20 s LISTEN hears.
vorlane_cli_test(master_report ARGS master files/louder-at-the-end.wav report-master.flac --listen-from 0
    --rate 44100 --bits 16 --report report-master.json MATCHES "The whole file peaks at .*44100 Hz, 16-bit FLAC")
set_tests_properties(cli.master_report PROPERTIES FIXTURES_SETUP masterreport FIXTURES_REQUIRED testfiles)
vorlane_cli_test(render_report ARGS render files/louder-at-the-end.wav report-render.flac --params report-master.json)
set_tests_properties(cli.render_report PROPERTIES DEPENDS cli.master_report FIXTURES_REQUIRED "testfiles;masterreport")
add_test(NAME cli.report_reproduces_master
    COMMAND ${CMAKE_COMMAND} -E compare_files report-master.flac report-render.flac
    WORKING_DIRECTORY "${VORLANE_CLI_WORK}")
set_tests_properties(cli.report_reproduces_master PROPERTIES LABELS cli DEPENDS cli.render_report FIXTURES_REQUIRED "demo;masterreport")

# The same in 24 bits without dither, where a step of difference shows, by
# each file a master writes: the report, the state and the preset.
vorlane_cli_test(master_replayed ARGS master files/louder-at-the-end.wav replayed-master.wav --listen-from 0
    --report replayed.json --state-out replayed.state --save-preset replayed.vorlane MATCHES "The whole file peaks at")
set_tests_properties(cli.master_replayed PROPERTIES FIXTURES_SETUP masterreplayed FIXTURES_REQUIRED testfiles)
foreach(replay IN ITEMS "params;json" "state;state" "preset;vorlane")
    list(GET replay 0 way)
    list(GET replay 1 extension)
    vorlane_cli_test(replay_by_${way} ARGS render files/louder-at-the-end.wav replayed-by-${way}.wav --${way} replayed.${extension})
    set_tests_properties(cli.replay_by_${way} PROPERTIES DEPENDS cli.master_replayed FIXTURES_REQUIRED "testfiles;masterreplayed")
    add_test(NAME cli.replay_by_${way}_is_master
        COMMAND ${CMAKE_COMMAND} -E compare_files replayed-master.wav replayed-by-${way}.wav
        WORKING_DIRECTORY "${VORLANE_CLI_WORK}")
    set_tests_properties(cli.replay_by_${way}_is_master PROPERTIES LABELS cli DEPENDS cli.replay_by_${way}
        FIXTURES_REQUIRED "testfiles;masterreplayed")
endforeach()

# The tempo a master was given (or found) is in its report and replayed: with a
# quarter-note release it is heard.
vorlane_cli_test(master_tempo ARGS master demo/demo-input.wav tempo-master.wav --genre "dub techno" --bpm 131 --report tempo.json
    DEPENDS cli.demo MATCHES "Heard 20.0 s at 131 BPM.*Tempo 131.0 BPM, as given.*release 1/4 note \\(458 ms at 131 BPM\\)")
set_tests_properties(cli.master_tempo PROPERTIES FIXTURES_SETUP mastertempo)
vorlane_cli_test(render_tempo ARGS render demo/demo-input.wav tempo-render.wav --params tempo.json MATCHES "Tempo 131.0 BPM, as the report gives it")
set_tests_properties(cli.render_tempo PROPERTIES DEPENDS cli.master_tempo FIXTURES_REQUIRED "demo;mastertempo")
add_test(NAME cli.tempo_replayed
    COMMAND ${CMAKE_COMMAND} -E compare_files tempo-master.wav tempo-render.wav
    WORKING_DIRECTORY "${VORLANE_CLI_WORK}")
set_tests_properties(cli.tempo_replayed PROPERTIES LABELS cli DEPENDS cli.render_tempo FIXTURES_REQUIRED "demo;mastertempo")
vorlane_cli_failure(bad_bpm "--bpm needs a tempo from 40 to 250 BPM, got '-3'" master demo/demo-input.wav never-written.wav --bpm -3)

# params keeps its columns apart however long a range text is.
vorlane_cli_test(params_columns ARGS params MATCHES "bc_relmode +Comp Release Mode +0 Time, 1 Auto, 2 1/32, [^\n]*6 1/2  +1 +Auto")

# On a terminal (a pseudo-terminal from script(1)) the bar shows, for a master
# batch from its children's progress, and every result is still printed.
find_program(VORLANE_SCRIPT script)
if(VORLANE_SCRIPT)
    add_test(NAME cli.meter_terminal
        COMMAND ${VORLANE_SCRIPT} -qec "$<TARGET_FILE:vorlane> meter demo/demo-input.wav demo/demo-output.wav" /dev/null
        WORKING_DIRECTORY "${VORLANE_CLI_WORK}")
    set_tests_properties(cli.meter_terminal PROPERTIES
        PASS_REGULAR_EXPRESSION "measuring, 0 of 2 done +\\[#+ *\\] +[1-9].*== demo/demo-output.wav")
    add_test(NAME cli.master_batch_terminal
        COMMAND ${VORLANE_SCRIPT} -qec "$<TARGET_FILE:vorlane> master demo/demo-input.wav demo/demo-output.wav --out-dir batch-terminal -j 2" /dev/null
        WORKING_DIRECTORY "${VORLANE_CLI_WORK}")
    set_tests_properties(cli.master_batch_terminal PROPERTIES
        PASS_REGULAR_EXPRESSION "mastering, 0 of 2 done +\\[#+ *\\] +[1-9].*== demo/demo-output.wav"
        FAIL_REGULAR_EXPRESSION "@progress")
    set_tests_properties(cli.meter_terminal cli.master_batch_terminal PROPERTIES LABELS cli FIXTURES_REQUIRED demo)
endif()

# A master written with --report, and render --params of the report, which must
# write the same file: cli.master_ID, cli.render_ID and cli.ID_replayed, on
# files/louder-at-the-end.wav. MASTER_ARGS follow IN OUT; the outputs print
# MASTER_MATCHES and RENDER_MATCHES.
function(vorlane_replay_test id extension)
    cmake_parse_arguments(T "" "MASTER_MATCHES;RENDER_MATCHES" "MASTER_ARGS" ${ARGN})
    vorlane_cli_test(master_${id} ARGS master files/louder-at-the-end.wav ${id}-master.${extension} ${T_MASTER_ARGS}
        --report ${id}.json MATCHES "${T_MASTER_MATCHES}")
    set_tests_properties(cli.master_${id} PROPERTIES FIXTURES_SETUP master${id} FIXTURES_REQUIRED "demo;testfiles")
    vorlane_cli_test(render_${id} ARGS render files/louder-at-the-end.wav ${id}-render.${extension} --params ${id}.json
        MATCHES "${T_RENDER_MATCHES}")
    set_tests_properties(cli.render_${id} PROPERTIES DEPENDS cli.master_${id} FIXTURES_REQUIRED "demo;testfiles;master${id}")
    add_test(NAME cli.${id}_replayed
        COMMAND ${CMAKE_COMMAND} -E compare_files ${id}-master.${extension} ${id}-render.${extension}
        WORKING_DIRECTORY "${VORLANE_CLI_WORK}")
    set_tests_properties(cli.${id}_replayed PROPERTIES LABELS cli DEPENDS cli.render_${id}
        FIXTURES_REQUIRED "demo;testfiles;master${id}")
endfunction()

# A finished master replays bit for bit from its report: the plan's gain and
# ceiling are read back exactly, in 24 bits without dither (where a step of
# difference shows) and resampled to 16 bits with dither.
foreach(finished IN ITEMS "24;wav;48000" "16;flac;44100")
    list(GET finished 0 bits)
    list(GET finished 1 extension)
    list(GET finished 2 rate)
    vorlane_replay_test(finished_${bits} ${extension}
        MASTER_ARGS --listen-from 0 --mode self-master --target loud --rate ${rate} --bits ${bits}
        MASTER_MATCHES "finishing: -9.0 LUFS \\(loud\\) under -1.0 dBTP: gain \\+[0-9.]+ dB, limiter up to [0-9.]+ dB"
        RENDER_MATCHES "finishing: as the report gives it: gain \\+[0-9.]+ dB, limiter up to [0-9.]+ dB")
endforeach()

# A matched master replays bit for bit from its report: the curve read back
# builds the same filters, then the finishing's plan as above; in 24 bits
# without dither, resampled to 16 bits with it, and a hand-off (the tone alone,
# OUTPUT lowered for the louder end: the match's filter is the first render's).
foreach(matched IN ITEMS "24;wav;48000;self-master" "16;flac;44100;self-master" "24;wav;48000;hand-off")
    list(GET matched 0 bits)
    list(GET matched 1 extension)
    list(GET matched 2 rate)
    list(GET matched 3 mode)
    if(mode STREQUAL "self-master")
        set(printed "match: 80 % toward demo/demo-output.wav: distance to it [0-9.]+ dB -> [0-9.]+ dB.*finishing: -[0-9.]+ LUFS under -6.0 dBTP")
    else()
        set(printed "The whole file peaks at .*a hand-off leaves its loudness \\(-[0-9.]+ LUFS\\) to the engineer.*match: 80 % toward")
    endif()
    vorlane_replay_test(matched_${mode}_${bits} ${extension}
        MASTER_ARGS --listen-from 0 --mode ${mode} --reference demo/demo-output.wav --match 80 --rate ${rate} --bits ${bits}
        MASTER_MATCHES "${printed}" RENDER_MATCHES "match: as the report gives it \\(80 %\\)")
endforeach()

# Checks that the engine library exports exactly its 55 vn_ functions and nothing else.
# Run with -DLIBRARY=<file> -DTOOL=<nm or objdump> -DFORMAT=<elf or pe>.

set(expected
    vn_beat_origin vn_click_voice vn_decode vn_decoded_free vn_device_channels vn_device_count vn_device_id vn_device_is_default
    vn_device_name vn_duration_ms vn_file_ms vn_init vn_input_level vn_lane_gain vn_lane_route vn_load
    vn_metronome_route vn_monitor_running vn_monitor_start vn_monitor_stop vn_output_count vn_output_level
    vn_outputs_running vn_peaks vn_position vn_preview vn_preview_stop vn_publish vn_record_cancel
    vn_record_device_channels vn_record_device_format vn_record_device_rate vn_record_internal_channels
    vn_record_internal_format vn_record_internal_rate vn_record_ms vn_record_peak vn_record_recent_peak
    vn_record_running vn_record_start vn_record_stop vn_refresh_devices vn_restart vn_running vn_sample_rate
    vn_schedule vn_settings vn_shutdown vn_start vn_stop vn_unload vn_voice_at_end vn_voice_count
    vn_voice_count_raw vn_voice_playing)
list(LENGTH expected expected_count)
if(NOT expected_count EQUAL 55)
    message(FATAL_ERROR "the expected list holds ${expected_count} names")
endif()

if(FORMAT STREQUAL "pe")
    get_filename_component(name "${LIBRARY}" NAME)
    if(NOT name STREQUAL "vensara_audio.dll")
        message(FATAL_ERROR "the library is named ${name}, not vensara_audio.dll")
    endif()
    execute_process(COMMAND "${TOOL}" -p "${LIBRARY}" OUTPUT_VARIABLE dump RESULT_VARIABLE failed)
    # The export name table: lines of "[ordinal] name" after "[Ordinal/Name Pointer] Table".
    string(REGEX REPLACE ".*\\[Ordinal/Name Pointer\\] Table[^\n]*\n" "" table "${dump}")
    string(REGEX REPLACE "\n[ \t]*\n.*" "" table "${table}")
    # Square brackets group list elements in CMake: the ordinals' brackets go before the table is split.
    string(REPLACE "[" "(" table "${table}")
    string(REPLACE "]" ")" table "${table}")
    string(REGEX MATCHALL "\\)[ \t]+[^ \t\n]+" entries "${table}")
    set(exported "")
    foreach(entry IN LISTS entries)
        string(REGEX REPLACE "^\\)[ \t]+" "" symbol "${entry}")
        list(APPEND exported "${symbol}")
    endforeach()
else()
    execute_process(COMMAND "${TOOL}" -D --defined-only --format=posix "${LIBRARY}" OUTPUT_VARIABLE dump
        RESULT_VARIABLE failed)
    string(REPLACE "\n" ";" lines "${dump}")
    set(exported "")
    foreach(line IN LISTS lines)
        if(line MATCHES "^([^ ]+) ")
            list(APPEND exported "${CMAKE_MATCH_1}")
        endif()
    endforeach()
endif()
if(failed)
    message(FATAL_ERROR "${TOOL} failed on ${LIBRARY}")
endif()

list(SORT exported)
list(REMOVE_DUPLICATES exported)
if(NOT exported STREQUAL expected)
    list(LENGTH exported count)
    set(extra ${exported})
    list(REMOVE_ITEM extra ${expected})
    set(missing ${expected})
    list(REMOVE_ITEM missing ${exported})
    message(FATAL_ERROR "exports: ${count} names; not expected: ${extra}; missing: ${missing}")
endif()
message(STATUS "exactly the 52 vn_ functions are exported")

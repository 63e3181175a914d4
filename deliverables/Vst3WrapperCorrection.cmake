# JUCE 7.0.5's VST3 wrapper copies each input bus's channel mapping, vector and all, on every
# block, so the module allocates on the audio thread. The build corrects its own copy of the
# one framework header that holds that line and puts it ahead of the original on the VST3
# target's include path; the installed framework stays as it is. Configuring fails when the
# line is not found, so a different framework version is looked at again.

function(torvanel_correct_vst3_wrapper target)
    get_target_property(modulesPath juce::juce_audio_processors INTERFACE_JUCE_MODULE_PATH)
    set(header "juce_audio_processors/format_types/juce_VST3Common.h")
    set(original "${modulesPath}/${header}")
    set(correctedRoot "${CMAKE_CURRENT_BINARY_DIR}/corrected-juce")

    file(READ "${original}" text)
    set(copyingLine "            const auto mapping = map[busIndex];")
    set(referringLine "            const auto& mapping = map[busIndex];")
    string(FIND "${text}" "${copyingLine}" position)

    if(position EQUAL -1)
        message(FATAL_ERROR "${original} no longer holds the line the VST3 build corrects:\n"
                            "${copyingLine}\nCheck whether the wrapper still allocates per block.")
    endif()

    string(REPLACE "${copyingLine}" "${referringLine}" text "${text}")

    # Written through configure_file so an unchanged result keeps its time stamp.
    file(WRITE "${correctedRoot}/${header}.new" "${text}")
    configure_file("${correctedRoot}/${header}.new" "${correctedRoot}/${header}" COPYONLY)
    file(REMOVE "${correctedRoot}/${header}.new")
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${original}")

    target_include_directories(${target} BEFORE PRIVATE "${correctedRoot}")
endfunction()

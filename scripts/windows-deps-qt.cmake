# Build settings of ours for Qt's own targets in the Windows prefix, handed to Qt's configure by
# scripts/windows-deps through CMAKE_PROJECT_INCLUDE. They are applied once every target of Qt is defined, and
# change how its sources are compiled, not what they compile to.
include_guard(GLOBAL)

function(vensara_tune_qt_targets)
    # HarfBuzz is made to be compiled as one source (its own harfbuzz.cc): its headers cost each of its files
    # about ten times what the file's own code does.
    if(TARGET BundledHarfbuzz)
        set_target_properties(BundledHarfbuzz PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 16)
    endif()
    # Each file of the Windows platform plug-in parses the Windows headers and Qt's private headers anew (four
    # fifths of its compile time): they are compiled once for the plug-in. The files that set the Windows
    # version or other macros before their first include keep their own order.
    if(TARGET QWindowsIntegrationPlugin)
        get_target_property(plugin_dir QWindowsIntegrationPlugin SOURCE_DIR)
        foreach(own_order IN ITEMS qwindowsdialoghelpers.cpp qwindowspointerhandler.cpp qwindowsservices.cpp
                qwindowssystemtrayicon.cpp qwindowstheme.cpp qwindowswindow.cpp)
            set_source_files_properties("${plugin_dir}/${own_order}" TARGET_DIRECTORY QWindowsIntegrationPlugin
                PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
        endforeach()
        target_precompile_headers(QWindowsIntegrationPlugin PRIVATE
            "${QtBase_SOURCE_DIR}/src/gui/kernel/qt_gui_pch.h"
            <QtCore/qt_windows.h> <QtCore/qdebug.h> <QtCore/private/qobject_p.h>
            <QtGui/private/qguiapplication_p.h> <QtGui/private/qhighdpiscaling_p.h> <qpa/qplatformwindow.h>
            <qpa/qplatformintegration.h> <qpa/qwindowsysteminterface.h>)
    endif()
endfunction()

cmake_language(DEFER DIRECTORY "${CMAKE_SOURCE_DIR}" CALL vensara_tune_qt_targets)

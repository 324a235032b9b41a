# Precompiled Qt headers. GCC refuses a precompiled header built with other
# macros or flags (-Winvalid-pch says so, and the source is compiled without
# it), so one header is built per set of flags and shared: the libraries reuse
# zelmora_core's, the tests share one with Qt Test, the widget tests one with
# Qt Widgets too. Turn it off to see a source that compiles only because the
# header brought in an include it misses.
option(ZELMORA_PCH "Precompile the Qt headers the targets share" ON)

set(ZELMORA_PCH_CORE
    <algorithm> <functional> <memory> <optional>
    <QByteArray> <QCoreApplication> <QDate> <QDateTime> <QDir> <QFile> <QFileInfo>
    <QHash> <QList> <QRegularExpression> <QString> <QStringList> <QVariant>
    <QSqlDatabase> <QSqlError> <QSqlQuery> <QSqlRecord>)
set(ZELMORA_PCH_WIDGETS
    <QApplication> <QDialog> <QFrame> <QLabel> <QPushButton> <QTableWidget>
    <QToolButton> <QVBoxLayout> <QWidget>)
set(ZELMORA_PCH_TEST <QProcess> <QTemporaryDir> <QTest>)

if(ZELMORA_PCH)
    target_compile_options(zelmora_common_cfg INTERFACE -Winvalid-pch)
endif()

# zelmora_pch_libraries(): the libraries' headers, once every folder is added.
function(zelmora_pch_libraries)
    if(NOT ZELMORA_PCH)
        return()
    endif()
    target_precompile_headers(zelmora_core PRIVATE ${ZELMORA_PCH_CORE})
    target_precompile_headers(zelmora_cli REUSE_FROM zelmora_core)
    if(TARGET zelmora_test_support)
        target_precompile_headers(zelmora_test_support REUSE_FROM zelmora_core)
    endif()
    if(TARGET zelmora_ui)
        target_precompile_headers(zelmora_ui PRIVATE ${ZELMORA_PCH_CORE} ${ZELMORA_PCH_WIDGETS})
    endif()
endfunction()

# zelmora_pch_test(<test> <widgets>): the test reuses the header of the tests
# of its kind, which a library of one empty source builds.
function(zelmora_pch_test test widgets)
    if(NOT ZELMORA_PCH)
        return()
    endif()
    set(host zelmora_test_pch)
    set(headers ${ZELMORA_PCH_CORE} ${ZELMORA_PCH_TEST})
    set(libs zelmora_common_cfg Qt6::Test zelmora_test_support)
    if(widgets)
        set(host zelmora_test_widgets_pch)
        list(APPEND headers ${ZELMORA_PCH_WIDGETS})
        list(APPEND libs zelmora_ui)
    endif()
    if(NOT TARGET ${host})
        add_library(${host} OBJECT ${ZELMORA_SOURCE_DIR}/cmake/pch_host.cpp)
        target_link_libraries(${host} PRIVATE ${libs})
        target_precompile_headers(${host} PRIVATE ${headers})
    endif()
    target_precompile_headers(${test} REUSE_FROM ${host})
    # A test declares its classes in its source, so moc leaves this one empty.
    set_source_files_properties(${CMAKE_CURRENT_BINARY_DIR}/${test}_autogen/mocs_compilation.cpp
        PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
endfunction()

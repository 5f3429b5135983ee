// The standard and third-party headers that most of our sources include, compiled once per target instead of
// once per source. Only headers whose meaning is the same in every target belong here; which Qt modules a
// target sees follows from the modules it links.
#pragma once

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#if __has_include(<nlohmann/json.hpp>)
#include <nlohmann/json.hpp>
#endif

#ifdef QT_CORE_LIB
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#if __has_include(<QCoro/QCoroTask>)
#include <QCoro/QCoroTask>
#endif
#endif

#ifdef QT_WIDGETS_LIB
#include <QApplication>
#include <QColor>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>
#include <QWidget>
#endif

#ifdef QT_TESTLIB_LIB
#include <QTest>
#endif

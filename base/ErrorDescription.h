#pragma once

#include <QString>

// Only inside a catch block: the text shown under "安装未完成" for the error being handled, which
// ended an attempt. A cancellation, an error of the installer's own and one of the platform read
// as they were raised; what no stage raises (a fault of the program, exhausted memory) never
// shows a library's English text but one of the installer's. Any thread.
QString describeCurrentError();

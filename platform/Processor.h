#pragma once

// Whether the machine's processor is 64-bit ARM (uname machine "aarch64"). Describes the
// hardware the kernel runs on, whatever the installer's own code was built for. Any thread.
bool processorIsArm64();

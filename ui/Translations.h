#pragma once

// Makes Qt's own texts (standard dialog buttons, the folder chooser) read in Chinese, like every
// other text of the installer. Main thread, after the application object exists; a second call
// does nothing.
void loadChineseQtTranslations();

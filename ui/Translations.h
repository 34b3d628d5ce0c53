#pragma once

// Makes Qt's own texts (standard dialog buttons, the folder chooser) read in Chinese, like every
// other text of the installer. Main thread, once, after the application object exists.
void loadChineseQtTranslations();

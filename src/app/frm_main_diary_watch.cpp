// The window follows the diary on disk: whatever changes it (an editor, a sync
// client, another copy of the program), both graphs and the readouts show the
// new state a moment later. What is typed in the fields stays as it is.

#include "app/frm_main.h"
#include "platform/file_watch.h"
#include "readings/data_file.h"
#include "readings/diary_snapshot.h"

namespace sanvelo {

void frmMain::watchDiary()
{
    m_diaryWatch = new FileWatch(DataFilePath(m_appDir), this);
    m_diaryWatch->setObjectName(QStringLiteral("diaryWatch"));
    connect(m_diaryWatch, &FileWatch::changed, this, [this] { diaryChangedOnDisk(); });
}

void frmMain::diaryChangedOnDisk()
{
    // The program's own save has been drawn already, and a change of another
    // file of the folder changes nothing here: only a diary that now holds
    // something else than the graphs were drawn from is drawn again.
    if (!m_loaded || !m_diary->FileChangedSinceLoad())
        return;
    RedrawLong();
    RedrawShort();
    // Older readings that came with the change (a diary that appeared, a
    // sync that brought earlier months) give earlier start days to choose.
    BuildMenus();
    // A program that replaced the diary with an older copy may have dropped
    // readings saved here.
    offerBackDroppedReadings();
}

} // namespace sanvelo

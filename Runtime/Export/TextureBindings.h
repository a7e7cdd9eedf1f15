#pragma once

// Whether scripts may copy pixels from the screen or a render texture into a texture. Set at
// start; once a downloaded image fails its cross-domain check it stays cleared for the run,
// since the screen may then show pixels the page may not read.
bool IsScreenReadAllowed();
void DisallowScreenReads();
// Only for tests, which share one process between cases.
void RestoreScreenReadsForTests();

/*
 * Holds the single ChosenPlayer. reset clears its fields but keeps signal connections; take
 * records the root and its PlayerRoot; forget clears the chosen flag and projected use, then emits
 * forgotten.
 */
#include "device/ChosenPlayer.h"

ChosenPlayer &ChosenPlayer::instance()
{
    static ChosenPlayer player;
    return player;
}

void ChosenPlayer::reset()
{
    ChosenPlayer &p = instance();
    p.m_chosen = false;
    p.m_drive.clear();
    p.m_identity = PlayerRoot();
    p.m_totalBytes = p.m_freeBytes = p.m_usedBytes = 0;
    p.m_allocationUnit = 1;
}

void ChosenPlayer::take(const QString &root)
{
    m_drive = root;
    m_identity = PlayerRoot::record(root);
}

void ChosenPlayer::setFigures(double totalBytes, double freeBytes)
{
    m_totalBytes = totalBytes;
    m_freeBytes = freeBytes;
}

void ChosenPlayer::forget()
{
    m_chosen = false;
    m_usedBytes = 0;
    emit forgotten();
}

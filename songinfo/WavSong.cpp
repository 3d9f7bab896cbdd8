/*
 * Collects, in chunk order, each RIFF chunk named LIST whose data begins with INFO. It then either
 * fills song texts that are still empty from every such list after the first, or merges the fields
 * the first list lacks into it and deletes the later lists.
 */
#include "WavSong.h"
#include "TagFields.h"
#include <QList>
#include <taglib/infotag.h>

using namespace TagLib;

QList<unsigned> WavSong::infoChunks()
{
    QList<unsigned> found;
    for (unsigned i = 0; i < chunkCount(); ++i)
        if (chunkName(i) == "LIST" && chunkDataSize(i) >= 4 && chunkData(i).startsWith("INFO"))
            found.append(i);
    return found;
}

void WavSong::readOtherInfo(SongInfo *info)
{
    const QList<unsigned> lists = infoChunks();
    for (qsizetype n = 1; n < lists.size(); ++n) {
        const RIFF::Info::Tag other(chunkData(lists[n]));
        TagFields::readMissing(&other, info);
    }
}

void WavSong::foldInfoLists()
{
    const QList<unsigned> lists = infoChunks();
    if (lists.size() < 2)
        return;
    RIFF::Info::Tag *first = InfoTag();
    for (qsizetype n = 1; n < lists.size(); ++n) {
        const RIFF::Info::Tag other(chunkData(lists[n]));
        for (const auto &[id, text] : other.fieldListMap())
            if (first->fieldText(id).isEmpty())
                first->setFieldText(id, text);
    }
    // Removing from the highest index down keeps the lower indices still held in lists pointing at
    // their chunks.
    for (qsizetype n = lists.size() - 1; n >= 1; --n)
        removeChunk(lists[n]);
}

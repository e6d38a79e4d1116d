// Group tracker list library: a doubly linked list of elements owned by the
// caller (the tracker's pool of track uids).
#include <alg/gtrack/include/gtrack_int.h>

extern "C" {

// Only resets the header. The list never allocates, and its elements stay owned by the caller.
void gtrack_listInit(GTrack_ListObj *list)
{
    list->count = 0U;
    list->begin = nullptr;
    list->end = nullptr;
}

int32_t gtrack_isListEmpty(const GTrack_ListObj *list)
{
    return (list->count == 0U) ? 1 : 0;
}

// Appends at the end and overwrites the element's links. An element still on another list would
// leave that list pointing at it, so each element may sit on one list at a time.
void gtrack_listEnqueue(GTrack_ListObj *list, GTrack_ListElem *elem)
{
    elem->prev = list->end;
    elem->next = nullptr;
    if (list->end == nullptr) {
        list->begin = elem;
    } else {
        list->end->next = elem;
    }
    list->end = elem;
    list->count++;
}

// Takes from the front, so enqueue and dequeue give first-in, first-out order. An empty list
// returns null and stays unchanged. The element's links are cleared before return.
GTrack_ListElem *gtrack_listDequeue(GTrack_ListObj *list)
{
    GTrack_ListElem *elem = list->begin;
    if (elem == nullptr) {
        return nullptr;
    }
    list->begin = elem->next;
    if (list->begin == nullptr) {
        list->end = nullptr;
    } else {
        list->begin->prev = nullptr;
    }
    list->count--;
    elem->prev = nullptr;
    elem->next = nullptr;
    return elem;
}

uint32_t gtrack_listGetCount(const GTrack_ListObj *list)
{
    return list->count;
}

GTrack_ListElem *gtrack_listGetFirst(const GTrack_ListObj *list)
{
    return list->begin;
}

GTrack_ListElem *gtrack_listGetNext(const GTrack_ListElem *elem)
{
    return elem->next;
}

// Before unlinking, checks that the neighbours point back at elem and that the list's ends agree.
// On any mismatch it returns -1 and leaves the list untouched; it returns 0 on success. Unlike
// dequeue, it leaves elem's own links as they were.
int32_t gtrack_listRemoveElement(GTrack_ListObj *list, GTrack_ListElem *elem)
{
    GTrack_ListElem *prev = elem->prev;
    GTrack_ListElem *next = elem->next;

    if (prev == nullptr) {
        // It claims to be the first element.
        if (list->begin != elem) {
            return -1;
        }
        if (next != nullptr) {
            if (next->prev != elem) {
                return -1;
            }
            list->begin = next;
            next->prev = nullptr;
            list->count--;
        } else {
            // A lone element must be both ends with a count of 1.
            if ((list->end != elem) || (list->count != 1U)) {
                return -1;
            }
            list->begin = nullptr;
            list->end = nullptr;
            list->count = 0U;
        }
        return 0;
    }

    if (prev->next != elem) {
        return -1;
    }
    if (next != nullptr) {
        if (next->prev != elem) {
            return -1;
        }
        prev->next = next;
        next->prev = prev;
    } else {
        if (list->end != elem) {
            return -1;
        }
        prev->next = nullptr;
        list->end = prev;
    }
    list->count--;
    return 0;
}

}  // extern "C"

// Intrusive doubly linked list, changed inside the critical section.
#include <drivers/utils/List.h>
#include <kernel/dpl/HwiP.h>

extern "C" {

// elem becomes the tail with no next; when the list was empty (tail null), it also becomes the
// head.
void List_put(List_List *list, List_Elem *elem)
{
    uintptr_t key = HwiP_disable();
    elem->next = nullptr;
    elem->prev = list->tail;
    if (list->tail != nullptr) {
        list->tail->next = elem;
    } else {
        list->head = elem;
    }
    list->tail = elem;
    HwiP_restore(key);
}

// A null neighbour marks elem as an end, so the list's tail or head moves past it instead;
// removing the only element leaves both null. elem must be in this list.
void List_remove(List_List *list, List_Elem *elem)
{
    uintptr_t key = HwiP_disable();
    if (elem->next != nullptr) {
        elem->next->prev = elem->prev;
    } else {
        list->tail = elem->prev;
    }
    if (elem->prev != nullptr) {
        elem->prev->next = elem->next;
    } else {
        list->head = elem->next;
    }
    HwiP_restore(key);
}

bool List_empty(List_List *list) { return list->head == nullptr; }

List_Elem *List_head(List_List *list) { return list->head; }

List_Elem *List_next(List_Elem *elem) { return elem->next; }

}  // extern "C"

/*
 * Intrusive doubly linked list. The caller embeds a List_Elem as the first
 * field of its record and owns its memory. Changes run inside the porting
 * layer's critical section, so an interrupt routine at its ceiling never
 * sees a half-linked list; reads take no lock. A zero-filled List_List is
 * an empty list.
 */
#ifndef LIST_H_
#define LIST_H_

#include <stdbool.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct List_Elem {
    struct List_Elem *next;
    struct List_Elem *prev;
} List_Elem;

typedef struct {
    List_Elem *head;
    List_Elem *tail;
} List_List;

/** Appends elem at the tail. */
void List_put(List_List *list, List_Elem *elem);
/** Unlinks elem from anywhere in the list (its own links are left as they were). */
void List_remove(List_List *list, List_Elem *elem);
bool List_empty(List_List *list);
List_Elem *List_head(List_List *list);
List_Elem *List_next(List_Elem *elem);

#ifdef __cplusplus
}
#endif

#endif /* LIST_H_ */

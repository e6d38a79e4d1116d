// Radar control: the small intrusive list of profiles, chirps and deferred
// work. A list is a pointer to its head node.
#include <control/zevedo/zevedo.h>

extern "C" {

void Zevedo_listAdd(Zevedo_ListNode_t **list, Zevedo_ListNode_t *node)
{
    node->p_prev = nullptr;
    node->p_next = *list;
    if (*list != nullptr) {
        (*list)->p_prev = node;
    }
    *list = node;
}

void Zevedo_listCat(Zevedo_ListNode_t **dst, Zevedo_ListNode_t **src)
{
    if (*src == nullptr) {
        return;
    }
    if (*dst == nullptr) {
        *dst = *src;
        return;
    }
    Zevedo_ListNode_t *tail = *dst;
    while (tail->p_next != nullptr) {
        tail = tail->p_next;
    }
    tail->p_next = *src;
    (*src)->p_prev = tail;
}

Zevedo_ListNode_t *Zevedo_listRemove(Zevedo_ListNode_t **list)
{
    Zevedo_ListNode_t *head = *list;
    if (head == nullptr) {
        return nullptr;
    }
    *list = head->p_next;
    if (*list != nullptr) {
        (*list)->p_prev = nullptr;
    }
    head->p_next = nullptr;
    head->p_prev = nullptr;
    return head;
}

int32_t Zevedo_listRemoveNode(Zevedo_ListNode_t **list, Zevedo_ListNode_t *node)
{
    if (*list == nullptr) {
        return -1;
    }
    if (node == *list) {
        (void)Zevedo_listRemove(list);
        return 0;
    }
    // A node that is not the head and has no predecessor is on no list: it
    // is refused rather than written through its null link.
    if (node->p_prev == nullptr) {
        return -1;
    }
    node->p_prev->p_next = node->p_next;
    if (node->p_next != nullptr) {
        node->p_next->p_prev = node->p_prev;
    }
    node->p_next = nullptr;
    node->p_prev = nullptr;
    return 0;
}

Zevedo_ListNode_t *Zevedo_listGetHead(Zevedo_ListNode_t **list) { return *list; }

Zevedo_ListNode_t *Zevedo_listGetNext(Zevedo_ListNode_t *node) { return node->p_next; }

Zevedo_ListNode_t *Zevedo_listGetPrev(Zevedo_ListNode_t *node) { return node->p_prev; }

}  // extern "C"

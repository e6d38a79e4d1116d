/*
 * Message queues: named queues of fixed-size messages on RTOS queues, with
 * their storage on the RTOS heap. A queue lives until it is unlinked and its
 * last descriptor closed. Descriptors are small positive numbers; -1 is a
 * failure (errno says why).
 *
 * Open flags of this layer (oflag of mq_open):
 *   0x0000 read only, 0x0001 write only, 0x0002 read and write;
 *   0x0800 exclusive (with create: fail with EEXIST if the name exists);
 *   0x2000 create (then mode and a struct mq_attr pointer follow; NULL gives
 *          10 messages of 64 bytes);
 *   0x4000 non-blocking (send on a full or receive from an empty queue fails
 *          with EAGAIN);
 *   0x8000 close on exec (accepted; nothing to do on this device).
 * Other bits are refused (EINVAL). So 0xA002 creates a queue for reading and
 * writing.
 * Names start with '/' and have at most 31 characters; a message has at most
 * 256 bytes; at most 8 queues and 16 descriptors exist at a time.
 */
#ifndef FREERTOS_POSIX_MQUEUE_H_
#define FREERTOS_POSIX_MQUEUE_H_

#include <stddef.h>
#include <sys/types.h>
#include <time.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef int freertos_posix_mqd_t;
struct freertos_posix_mq_attr {
    long mq_flags;
    long mq_maxmsg;
    long mq_msgsize;
    long mq_curmsgs;
};

#define mqd_t freertos_posix_mqd_t
#define mq_attr freertos_posix_mq_attr

mqd_t freertos_posix_mq_open(const char *name, int oflag, ...);
int freertos_posix_mq_close(mqd_t mqdes);
int freertos_posix_mq_unlink(const char *name);
int freertos_posix_mq_send(mqd_t mqdes, const char *msg_ptr, size_t msg_len, unsigned msg_prio);
int freertos_posix_mq_timedsend(mqd_t mqdes, const char *msg_ptr, size_t msg_len, unsigned msg_prio,
                                const struct timespec *abstime);
ssize_t freertos_posix_mq_receive(mqd_t mqdes, char *msg_ptr, size_t msg_len, unsigned *msg_prio);

#define mq_open freertos_posix_mq_open
#define mq_close freertos_posix_mq_close
#define mq_unlink freertos_posix_mq_unlink
#define mq_send freertos_posix_mq_send
#define mq_timedsend freertos_posix_mq_timedsend
#define mq_receive freertos_posix_mq_receive

#ifdef __cplusplus
}
#endif

#endif /* FREERTOS_POSIX_MQUEUE_H_ */

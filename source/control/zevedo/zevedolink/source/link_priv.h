/*
 * Shared steps of the link's command functions.
 */
#ifndef ZEVEDOLINK_LINK_PRIV_H_
#define ZEVEDOLINK_LINK_PRIV_H_

#include <control/zevedo/zevedolink/include/zevedolink.h>
#include <control/zevedo/zevedolink/include/zevedolink_rom.h>

#ifdef __cplusplus

namespace zevedolink {

/* A command with one record: the device is validated, the record checked, then the ROM called. */
template <typename Rec>
T_RETURNTYPE callOne(T_RETURNTYPE (*rom)(uint8_t, Rec *), uint8_t devIndex, Rec *data)
{
    T_RETURNTYPE r = fe_validateDevice(devIndex);
    if (r != 0) {
        return r;
    }
    if (data == nullptr) {
        return LINK_ENULLREC;
    }
    return rom(devIndex, data);
}

/* A command with a command and a response record. */
template <typename Cmd, typename Rsp>
T_RETURNTYPE callTwo(T_RETURNTYPE (*rom)(uint8_t, Cmd *, Rsp *), uint8_t devIndex, Cmd *cmd, Rsp *rsp)
{
    T_RETURNTYPE r = fe_validateDevice(devIndex);
    if (r != 0) {
        return r;
    }
    if (cmd == nullptr || rsp == nullptr) {
        return LINK_ENULLREC;
    }
    return rom(devIndex, cmd, rsp);
}

}  // namespace zevedolink

#define ZEVEDOLINK_DEFINE_ONE(link, rom, Rec) \
    T_RETURNTYPE link(uint8_t c_devIndex, Rec *p_data) { return zevedolink::callOne(&rom, c_devIndex, p_data); }
#define ZEVEDOLINK_DEFINE_TWO(link, rom, Cmd, Rsp)                               \
    T_RETURNTYPE link(uint8_t c_devIndex, Cmd *p_cmdData, Rsp *p_rspData)        \
    {                                                                            \
        return zevedolink::callTwo(&rom, c_devIndex, p_cmdData, p_rspData);      \
    }

#endif /* __cplusplus */

#endif /* ZEVEDOLINK_LINK_PRIV_H_ */

            ret

compare:    or a
            sbc hl,de
            add hl,de
            ret

sum_table:  ld hl,0
            ld ix,values
            ld b,VALUECOUNT
sum_1:      ld e,(ix+0)
            ld d,(ix+1)
            add hl,de
            inc ix
            inc ix
            djnz sum_1
            ret

; ---- misc instructions --------------------------------------------------

misc:       exx
            ex af,af'
            ex (sp),hl
            ex (sp),ix
            ex (sp),iy
            ex de,hl
            exx
            ld a,i
            ld a,r
            ld r,a
            neg
            cpl
            scf
            ccf
            daa
            rld
            rrd
            rlca
            rrca
            rla
            rra
            rlc b
            rrc c
            rl d
            rr e
            sla h
            sra l
            srl (hl)
            rlc (ix+3)
            rr (iy-4)
            sla (ix+127)
            srl (iy-128)
            adc hl,bc
            sbc hl,de
            add ix,bc
            add ix,ix
            add iy,sp
            inc ix
            dec iy
            ld (save_ix),ix
            ld iy,(save_ix)
            ld (save_sp),sp
            ld sp,(save_sp)
            ld bc,(save_ix)
            ld (save_ix),de
            ld sp,ix
            push iy
            pop ix
            ld (ix+5),0AAh
            ld (iy-2),$55
            ld (hl),%10101010
            ld a,(bc)
            ld (de),a
            ld a,(msg_end)
            ld (msg_end),a
            adc a,(ix+2)
            sbc a,(iy+3)
            and (ix-1)
            xor (iy+1)
            or (hl)
            cp (ix+6)
            add a,15
            adc a,15
            sub 15
            sbc a,15
            and 15
            xor 15
            or 15
            cp 15
            in b,(c)
            out (c),d
            ini
            outi
            ind
            outd
            inir
            otir
            indr
            otdr
            ldi
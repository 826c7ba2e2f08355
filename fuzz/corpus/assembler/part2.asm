mp_3:       bit 3,a
            jr z,mp_4
            dec (ix+0)
mp_4:       ld a,(ix+0)
            and 1Fh
            ld (ix+0),a
            ld a,(ix+1)
            cp ROWS
            jr c,mp_5
            ld (ix+1),0
mp_5:       ret

draw_player:
            ld iy,player
            ld e,(iy+0)
            ld d,(iy+1)
            call attr_addr
            ld a,(iy+2)
            ld (hl),a
            res 7,(iy+2)
            set 6,(iy+2)
            ld a,(iy-1)
            ret

; ---- score ------------------------------------------------------------

update_score:
            ld hl,(score)
            ld de,10
            add hl,de
            ld (score),hl
            ld de,score_text
            call to_decimal
            ld hl,score_text
            ld de,11+(4*256)
            jp print_at

; HL = value, DE = buffer for five digits and a zero.
to_decimal: ld bc,-10000
            call digit
            ld bc,-1000
            call digit
            ld bc,-100
            call digit
            ld c,-10
            call digit
            ld c,b
            call digit
            xor a
            ld (de),a
            ret
digit:      ld a,'0'-1
digit_1:    inc a
            add hl,bc
            jr c,digit_1
            sbc hl,bc
            ld (de),a
            inc de
            ret

; ---- arithmetic -------------------------------------------------------

; HL = H * E
mul8:       ld d,0
            ld l,d
            ld b,8
mul8_1:     add hl,hl
            jr nc,mul8_2
            add hl,de
mul8_2:     djnz mul8_1
            ret

; HL = HL / C, A = remainder
div16:      xor a
            ld b,16
div16_1:    add hl,hl
            rla
            cp c
            jr c,div16_2
            sub c
            inc l
div16_2:    djnz div16_1
            ret

random:     ld hl,(seed)
            ld a,r
            ld d,a
            ld e,(hl)
            add hl,de
            add a,l
            xor h
            ld (seed),hl
            ret

negate_hl:  xor a
            sub l
            ld l,a
            sbc a,a
            sub h
            ld h,a
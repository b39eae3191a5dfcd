select count(*) as num_num from sample_info where chr_barcode = 'A	B' and chr_hospital= ' A' and (num_state = 2 or num_state = 11) and num_deleted <> 1

select count(*) as num_num from sample_info where chr_barcode = x'' and chr_hospital= cast(x'c4e3bac3' as text) and (num_state = 2 or num_state = 11) and num_deleted <> 1

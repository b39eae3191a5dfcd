select count(*) as num_num from sample_info where (num_age >= 18 and num_age < 40) and chr_hospital= 'O''Neil' and (num_state = 2 or num_state = 11) and num_deleted <> 1
